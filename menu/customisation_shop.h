// The customisation shop: tractor paint, wheels, flags, steering-wheel pictures and horns,
// previewed on the shop's tractor and bought with coins.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/orbit_camera.h"

#include <string_view>
#include <vector>

namespace furrow {

class Texturechange : public Component {
public:
    std::vector<Ref<Sprite>> steringSprites;
    Ref<Image> steringimage;
    Ref<AudioSource> horn;
    std::vector<Ref<AudioClip>> hornclip;
    Ref<OrbitCamera> drvCam;
    Ref<Text> totelbalance;
    Ref<GameObject> RewardBtn;
    Ref<GameObject> Select;
    Ref<GameObject> buy;
    Ref<GameObject> Selectwheel;
    Ref<GameObject> buywheel;
    Ref<GameObject> Selectflags;
    Ref<GameObject> buyflags;
    Ref<GameObject> Selectstrng;
    Ref<GameObject> buystrng;
    Ref<GameObject> lowbalnce;
    Ref<Text> tractor1price;
    Ref<Text> wheelprice;
    Ref<Text> flagsprice;
    Ref<Text> strngprice;
    Ref<GameObject> tractorplayer;
    Ref<GameObject> postion;
    Ref<GameObject> skinpanl; // up while the previewed item may be used
    Ref<Material> tractor1_Mat;
    std::vector<Ref<Texture>> tractor1_Tex;
    static inline Shared<int> tractorno{0};
    Ref<Material> tractor1_wheelMat;
    std::vector<Ref<Texture>> tractor1_wheeltex;
    static inline Shared<int> tractorwheelNO{0};
    Ref<Material> flagMat;
    std::vector<Ref<Texture>> flagtex;
    static inline Shared<int> flags{0};
    static inline Shared<int> strngNo{0};

    void declare(Declaration& d) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Item buttons: preview one item of a category.
    void tectot1Texture(int i);
    void tectotwheel(int i);
    void Flagstexs(int i);
    void APPLYSTERING(int SteringNo);
    void applyhorn(int hornNo);
    // Buy buttons: the previewed item of the category.
    void buytexture();
    void buytexturewheel();
    void buyflagss();
    void buystrngs();
    // Select buttons: the previewed item becomes the one in use.
    void select();
    void Selectwheell();
    void Selectflagss();
    void Selectstrngs();
    void playerpostion();
    void getRewardOnVideoAd();

    // Row refreshes: price label, buy or select, and the skin panel.
    void tractor1lock();
    void wheeltex();
    void flagstex();
    void strngspite();

private:
    void purchase(int n, std::string_view row); // a row of the shop's table
    Sequence low_balance();
    void restore_selected_looks();
};

// What the two shops do alike.
namespace shop {

struct Row;

// A picture or clip list the scene leaves empty takes the table row's items, by their asset
// names. One the catalogue lacks is logged and left empty; a catalogue with none of them
// leaves the list empty.
void fill_textures(Engine& engine, std::vector<Ref<Texture>>& list, std::string_view row);
void fill_sprites(Engine& engine, std::vector<Ref<Sprite>>& list, std::string_view row);
void fill_clips(Engine& engine, std::vector<Ref<AudioClip>>& list, std::string_view row);
// A table row, which must be there.
const Row& row(std::string_view id);

inline constexpr std::string_view main_texture = "_MainTex";

// A stored item number used as a position in one of the shop's arrays; outside it an error
// line names the key and entry 0 is used.
int stored_item(Engine& engine, std::string_view key, std::size_t size);

// Puts entry `item` of `textures` on the material; an item the list does not have is logged.
void show_texture(Material* material, const std::vector<Ref<Texture>>& textures, int item);
void show_sprite(Image* image, const std::vector<Ref<Sprite>>& sprites, int item);

// Free, bought or for sale: the price label, the buy and select buttons, and the skin panel
// (none in the reduced shop).
bool bought(Engine& engine, int item, std::string_view word);
void show_row(Engine& engine, int item, std::string_view word, int unit_price, GameObject* select,
              GameObject* buy, Text* label, GameObject* skin);

// Stores the horn in use and sounds it.
void play_horn(Engine& engine, int hornNo, const std::vector<Ref<AudioClip>>& clips,
               AudioSource* source);

// The shop opens with the camera swung round to the tractor.
Sequence swing_camera(Ref<OrbitCamera> camera, float orbit_x, float orbit_y);

} // namespace shop

} // namespace furrow
