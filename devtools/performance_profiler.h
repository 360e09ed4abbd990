// Runs one profile: spawns growing numbers of copies of two test objects and
// measures the frame rate reached at each step, one series per object.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <vector>

namespace furrow {

class PerformanceProfiler : public Component {
public:
    bool _bSkip = false;
    bool _bRunInParrelel = true;
    Ref<GameObject> _trnSpawnArea;
    float _fSpawnVariance = 0;
    Ref<GameObject> _trnProfileTarget1;
    Ref<GameObject> _trnProfileTarget2;
    int _iNumberOfLevels = 0;
    int _iStartNumber = 0;
    int _iIncreasePerLevel = 0;
    float _fTimePerLevel = 0;
    float _fSettleTime = 0;
    int _fSettleFrames = 0;
    std::vector<float> _lstTarget1FrameRate;
    std::vector<float> _lstTarget2FrameRate;
    EventHook _evtOnProfileFinish;

    void declare(Declaration& d) override;
    void OnDisable() override;

    // Button handler. A second press while a profile runs is ignored: two runs
    // would spawn into and clear the same area under each other.
    void StartProfiling();
    // True while a profile runs: from its start until its copies are cleaned up.
    bool is_profiling() const { return profiling_; }

    Sequence RunProfile();
    Sequence RunLevel(std::vector<float>& lstResultList, int iResultIndex, int iSpawnCount,
                      Ref<GameObject> trnTargetObject);
    void SpawnObjects(Ref<GameObject> trnObjectToSpawn, int iNumberToSpawn);
    void CleanUpSpawnedObjects();

    // How many copies level `level` (from 0) spawns.
    int spawn_count(int level) const { return _iStartNumber + _iIncreasePerLevel * (level + 1); }

private:
    bool profiling_ = false;
};

} // namespace furrow
