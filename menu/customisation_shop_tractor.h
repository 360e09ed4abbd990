// The reduced customisation shop: tractor paint for sale, wheels, flags, steering-wheel
// pictures and horns free to choose.
#pragma once

#include "menu/customisation_shop.h"

namespace furrow {

// Paint takes three steps: tectot1Texture previews it, buytexture pays for the previewed one and
// select stores it as the one in use. Wheels and flags go straight onto their materials and are
// remembered only in the static numbers, while a steering picture is stored as soon as it is
// picked.
class Texturechange1 : public Component {
public:
    std::vector<Ref<Sprite>> steringSprites;
    Ref<Image> steringimage;
    Ref<AudioSource> horn;
    std::vector<Ref<AudioClip>> hornclip;
    Ref<OrbitCamera> drvCam;
    Ref<Text> totelbalance;
    Ref<GameObject> Select;
    Ref<GameObject> buy;
    Ref<Text> tractor1price;
    Ref<Material> tractor1_Mat;
    std::vector<Ref<Texture>> tractor1_Tex;
    // Static, so the number outlasts the component; Start takes the stored paint only while this
    // is 0.
    static inline Shared<int> tractorno{0};
    Ref<Material> tractor1_wheelMat;
    std::vector<Ref<Texture>> tractor1_wheeltex;
    static inline Shared<int> tractorwheel{0};
    Ref<Material> flagMat;
    std::vector<Ref<Texture>> flagtex;
    static inline Shared<int> flags{0};

    void declare(Declaration& d) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void tectot1Texture(int i);
    void buytexture();
    void select();
    void tectotwheel(int i);
    void flag(int i);
    void APPLYSTERING(int SteringNo);
    void applyhorn(int hornNo);
    void tractor1lock();
};

} // namespace furrow
