/*
 * Measures the frame rate reached with growing numbers of copies of two test objects.
 * StartProfiling starts the RunProfile sequence, which awaits RunLevel for one object and one
 * level at a time; RunLevel clears the spawn area, fills it, lets the scene settle and writes one
 * rate into the list it was given. Both lists are sized before the first level, because RunLevel
 * writes by index and never grows them. The profiling_ flag spans the run, so a caller can poll
 * is_profiling and read the lists once it turns false.
 */
#include "devtools/performance_profiler.h"

#include "platform/core/random.h"

#include <algorithm>
#include <string>

namespace furrow {

FURROW_COMPONENT(PerformanceProfiler);

void PerformanceProfiler::declare(Declaration& d) {
    d.field("_bSkip", _bSkip).field("_bRunInParrelel", _bRunInParrelel);
    d.field("_trnSpawnArea", _trnSpawnArea).field("_fSpawnVariance", _fSpawnVariance);
    d.field("_trnProfileTarget1", _trnProfileTarget1)
        .field("_trnProfileTarget2", _trnProfileTarget2);
    d.field("_iNumberOfLevels", _iNumberOfLevels)
        .field("_iStartNumber", _iStartNumber)
        .field("_iIncreasePerLevel", _iIncreasePerLevel);
    d.field("_fTimePerLevel", _fTimePerLevel)
        .field("_fSettleTime", _fSettleTime)
        .field("_fSettleFrames", _fSettleFrames);
    d.field("_lstTarget1FrameRate", _lstTarget1FrameRate)
        .field("_lstTarget2FrameRate", _lstTarget2FrameRate);
    d.field("_evtOnProfileFinish", _evtOnProfileFinish);
    d.operation("StartProfiling", &PerformanceProfiler::StartProfiling)
        .operation("CleanUpSpawnedObjects", &PerformanceProfiler::CleanUpSpawnedObjects);
}

void PerformanceProfiler::OnDisable() {
    // Our sequences end with the object; nobody should wait for them any more.
    profiling_ = false;
}

void PerformanceProfiler::StartProfiling() {
    if (profiling_) return;
    start_sequence(RunProfile());
}

Sequence PerformanceProfiler::RunProfile() {
    profiling_ = true;
    const auto levels = static_cast<std::size_t>(std::max(0, _iNumberOfLevels));
    // Zeroing drops the rates of an earlier run, and a level not yet measured reads as 0. A
    // negative level count gives empty lists, and the loops below then run no level.
    _lstTarget1FrameRate.assign(levels, 0.0f);
    _lstTarget2FrameRate.assign(levels, 0.0f);
    // Both branches measure one object at a time. The flag only chooses between alternating the
    // two targets at each count and finishing the first target's series before the second's.
    if (_bRunInParrelel) {
        for (int i = 0; i < _iNumberOfLevels; ++i) {
            // The first level already includes one increase: a start of 10 and an increase of 5
            // give 15, 20 and 25 copies for levels 0, 1 and 2.
            const int count = spawn_count(i);
            co_await RunLevel(_lstTarget1FrameRate, i, count, _trnProfileTarget1);
            co_await RunLevel(_lstTarget2FrameRate, i, count, _trnProfileTarget2);
        }
    } else {
        for (int i = 0; i < _iNumberOfLevels; ++i)
            co_await RunLevel(_lstTarget1FrameRate, i, spawn_count(i), _trnProfileTarget1);
        for (int i = 0; i < _iNumberOfLevels; ++i)
            co_await RunLevel(_lstTarget2FrameRate, i, spawn_count(i), _trnProfileTarget2);
    }
    CleanUpSpawnedObjects();
    // Lowered before the event fires, so a handler that calls StartProfiling is not turned away.
    profiling_ = false;
    _evtOnProfileFinish.invoke();
}

Sequence PerformanceProfiler::RunLevel(std::vector<float>& lstResultList, int iResultIndex,
                                       int iSpawnCount, Ref<GameObject> trnTargetObject) {
    CleanUpSpawnedObjects();
    SpawnObjects(trnTargetObject, iSpawnCount);
    co_await wait_seconds(_fSettleTime);
    for (int i = 0; i < _fSettleFrames; ++i)
        co_await next_frame();

    // Frames counted over a window of real time: the frame rate the copies allow.
    const Time& time = engine().time();
    const double start = time.real_time_precise();
    int frames = 0;
    // The window closes on the first frame at or past _fTimePerLevel, so it usually runs a little
    // over. Dividing by the time really elapsed keeps that from raising the rate: 61 frames in
    // 1.02 seconds give about 59.8.
    while (time.real_time_precise() - start < _fTimePerLevel) {
        ++frames;
        co_await next_frame();
    }
    const double elapsed = time.real_time_precise() - start;
    if (iResultIndex >= 0 && static_cast<std::size_t>(iResultIndex) < lstResultList.size())
        // An empty window (no measuring time) reads as 0, not a division by zero.
        lstResultList[static_cast<std::size_t>(iResultIndex)] =
            elapsed > 0 ? static_cast<float>(frames / elapsed) : 0.0f;
    else
        log_error("PerformanceProfiler: no result slot " + std::to_string(iResultIndex));
    co_await next_frame();
}

void PerformanceProfiler::SpawnObjects(Ref<GameObject> trnObjectToSpawn, int iNumberToSpawn) {
    GameObject* area = _trnSpawnArea.get();
    GameObject* target = trnObjectToSpawn.get();
    // Returning here does not stop RunLevel, which still times the scene without copies and
    // records that rate.
    if (!area || !target) {
        log_error("PerformanceProfiler on " + game_object().path() +
                  ": nothing to spawn (no spawn area or no target)");
        return;
    }
    Random& random = Random::of(engine());
    const float v = _fSpawnVariance;
    for (int i = 0; i < iNumberToSpawn; ++i) {
        const float x = random.range(-v, v);
        const float y = random.range(-v, v);
        const float z = random.range(-v, v);
        engine().instantiate(*target, area->position() + Vec3{x, y, z}, Quat::identity(), area);
    }
}

void PerformanceProfiler::CleanUpSpawnedObjects() {
    GameObject* area = _trnSpawnArea.get();
    if (!area) return;
    // Children count as copies by their place alone, so anything else kept under the area is
    // destroyed too.
    for (const auto& child : area->children()) {
        // A test object kept under the spawn area is the original, not a copy.
        if (_trnProfileTarget1 == child.get() || _trnProfileTarget2 == child.get()) continue;
        engine().destroy(child.get());
    }
}

} // namespace furrow
