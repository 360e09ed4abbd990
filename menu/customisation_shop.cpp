/*
 * Runs the shop where the tractor's paint, wheels, flags, steering wheel and horn are tried on,
 * bought and selected. Trying an item on sets its number and shows it, buying marks it as owned in
 * the store and takes the price, and selecting stores it as the one in use. After trying or
 * buying, the row's refresh method sets its label and buttons from the store. Awake must fill the
 * item lists before Start, which checks the stored numbers against their sizes. Materials are put
 * back to the selected looks when the shop opens and closes.
 */
#include "menu/customisation_shop.h"

#include "core/coins.h"
#include "core/keys.h"
#include "menu/customisation_shop_items.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <algorithm>
#include <string>

namespace furrow {

FURROW_COMPONENT(Texturechange);

namespace {

constexpr int reward_button_memory_mb = 2048;
constexpr double low_balance_seconds = 2;

void set_active(GameObject* object, bool active) {
    if (object) object->set_active(active);
}

// Null means either a number outside the list or an empty slot; has_item tells the two apart.
template <class T> T* item_at(const std::vector<Ref<T>>& list, int item) {
    if (item < 0 || static_cast<std::size_t>(item) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(item)].get();
}

template <class T> bool has_item(const std::vector<Ref<T>>& list, int item) {
    return item >= 0 && static_cast<std::size_t>(item) < list.size();
}

} // namespace

// ---------------------------------------------------------------- shared rules

namespace shop {

// An unknown id is logged and answered with an empty row, which is static so that the reference
// stays valid after the return.
const Row& row(std::string_view id) {
    static const Row none{};
    const Row* found = row_named(id);
    if (!found) log_error("the shop's table has no row \"" + std::string(id) + "\"");
    return found ? *found : none;
}

namespace {

template <class T>
void fill(Engine& engine, std::vector<Ref<T>>& list, std::string_view id, bool sounds) {
    // A list the scene has already filled is left as it is.
    if (!list.empty()) return;
    const Row& r = row(id);
    // A row without names for this kind of asset, the empty row of an unknown id included, fills
    // nothing.
    if ((sounds ? r.sound : r.picture).empty()) return;
    std::vector<Ref<T>> found;
    std::string missing;
    for (int n = 0; n < r.count(); ++n) {
        const std::string name = sounds ? r.sound_of(n) : r.picture_of(n);
        T* asset = engine.assets().lookup<T>(name);
        if (!asset) missing += (missing.empty() ? "\"" : ", \"") + name + "\"";
        // A missing asset still takes its slot, so later items keep their numbers: if item 1 of
        // three is missing, item 2 is still found at 2.
        found.emplace_back(asset);
    }
    // A catalogue with none of them (a test's, a sample scene's) has no shop to fill.
    if (missing.size() > 0 &&
        std::all_of(found.begin(), found.end(), [](const Ref<T>& a) { return !a; }))
        return;
    if (!missing.empty())
        log_error("the shop's " + std::string(id) + " row names " + missing +
                  ", which the asset catalogue does not hold");
    list = std::move(found);
}

} // namespace

void fill_textures(Engine& engine, std::vector<Ref<Texture>>& list, std::string_view id) {
    fill(engine, list, id, false);
}
void fill_sprites(Engine& engine, std::vector<Ref<Sprite>>& list, std::string_view id) {
    fill(engine, list, id, false);
}
void fill_clips(Engine& engine, std::vector<Ref<AudioClip>>& list, std::string_view id) {
    fill(engine, list, id, true);
}

// Gives a number that fits a list of the given size. With 5 items, a stored 7 or -1 is logged and
// becomes 0. An empty list also gives 0, without a log, so callers must still expect item 0 to be
// absent.
int stored_item(Engine& engine, std::string_view key, std::size_t size) {
    const int item = engine.store().get(key);
    if (item >= 0 && static_cast<std::size_t>(item) < size) return item;
    if (size > 0)
        log_error("stored " + std::string(key) + " " + std::to_string(item) +
                  " is not an item of the shop; item 0 is used");
    return 0;
}

void show_texture(Material* material, const std::vector<Ref<Texture>>& textures, int item) {
    if (!material) return;
    // Only the number is checked: an empty slot within the list passes and reaches the material as
    // a null texture.
    if (!has_item(textures, item)) {
        log_error("no texture " + std::to_string(item) + " for " + material->name());
        return;
    }
    material->set_texture(main_texture, item_at(textures, item));
}

void show_sprite(Image* image, const std::vector<Ref<Sprite>>& sprites, int item) {
    if (!image) return;
    if (!has_item(sprites, item)) {
        log_error("no steering-wheel picture " + std::to_string(item));
        return;
    }
    image->sprite.reset(item_at(sprites, item));
}

// An item counts as bought when the store holds 1 under the key built from its number and the
// category's word. Item 0 gets no special treatment here; callers that give it away test for it
// themselves.
bool bought(Engine& engine, int item, std::string_view word) {
    return item >= 0 && engine.store().get(keys::number_word(item, word)) == 1;
}

// Sets a row for the item on view. Item 0 is free and an owned item is usable, so both offer
// select; any other offers buy and shows number times unit price, so item 3 at 500 reads "1500".
// The product is taken in 64 bits so that it cannot overflow an int. Label and objects may be
// null.
void show_row(Engine& engine, int item, std::string_view word, int price_per_item,
              GameObject* select, GameObject* buy, Text* label, GameObject* skin) {
    const bool usable = item == 0 || bought(engine, item, word);
    if (label)
        label->text = item == 0 ? std::string("FREE")
                      : usable  ? std::string("PURCHASED")
                                : std::to_string(static_cast<long long>(item) * price_per_item);
    set_active(select, usable);
    set_active(buy, !usable);
    set_active(skin, usable);
}

void play_horn(Engine& engine, int hornNo, const std::vector<Ref<AudioClip>>& clips,
               AudioSource* source) {
    // Horns have no purchase step: trying one on also selects it.
    engine.store().set(keys::horn, hornNo);
    // Reading the number back through stored_item turns one outside the list into clip 0, so the
    // lookup below stays in range.
    const int stored = stored_item(engine, keys::horn, clips.size());
    if (!source) return;
    source->clip.reset(item_at(clips, stored));
    source->play();
}

// Takes the Ref and not a pointer, because the camera may be gone when the wait ends; it is looked
// up again only then.
Sequence swing_camera(Ref<OrbitCamera> camera, float orbit_x, float orbit_y) {
    co_await wait_seconds(0.1);
    if (OrbitCamera* c = camera.get()) {
        c->orbit_x = orbit_x;
        c->orbit_y = orbit_y;
    }
}

} // namespace shop

// ---------------------------------------------------------------- the full shop

void Texturechange::declare(Declaration& d) {
    d.field("steringSprites", steringSprites)
        .field("steringimage", steringimage)
        .field("horn", horn)
        .field("hornclip", hornclip)
        .field("drvCam", drvCam)
        .field("totelbalance", totelbalance)
        .field("RewardBtn", RewardBtn)
        .field("Select", Select)
        .field("buy", buy)
        .field("Selectwheel", Selectwheel)
        .field("buywheel", buywheel)
        .field("Selectflags", Selectflags)
        .field("buyflags", buyflags)
        .field("Selectstrng", Selectstrng)
        .field("buystrng", buystrng)
        .field("lowbalnce", lowbalnce)
        .field("tractor1price", tractor1price)
        .field("wheelprice", wheelprice)
        .field("flagsprice", flagsprice)
        .field("strngprice", strngprice)
        .field("tractorplayer", tractorplayer)
        .field("postion", postion)
        .field("skinpanl", skinpanl)
        .field("tractor1_Mat", tractor1_Mat)
        .field("tractor1_Tex", tractor1_Tex)
        .shared("tractorno", tractorno)
        .field("tractor1_wheelMat", tractor1_wheelMat)
        .field("tractor1_wheeltex", tractor1_wheeltex)
        .shared("tractorwheelNO", tractorwheelNO)
        .field("flagMat", flagMat)
        .field("flagtex", flagtex)
        .shared("flags", flags)
        .shared("strngNo", strngNo)
        .operation("tectot1Texture", &Texturechange::tectot1Texture)
        .operation("tectotwheel", &Texturechange::tectotwheel)
        .operation("Flagstexs", &Texturechange::Flagstexs)
        .operation("APPLYSTERING", &Texturechange::APPLYSTERING)
        .operation("applyhorn", &Texturechange::applyhorn)
        .operation("buytexture", &Texturechange::buytexture)
        .operation("buytexturewheel", &Texturechange::buytexturewheel)
        .operation("buyflagss", &Texturechange::buyflagss)
        .operation("buystrngs", &Texturechange::buystrngs)
        .operation("select", &Texturechange::select)
        .operation("Selectwheell", &Texturechange::Selectwheell)
        .operation("Selectflagss", &Texturechange::Selectflagss)
        .operation("Selectstrngs", &Texturechange::Selectstrngs)
        .operation("playerpostion", &Texturechange::playerpostion)
        .operation("getRewardOnVideoAd", &Texturechange::getRewardOnVideoAd)
        .operation("tractor1lock", &Texturechange::tractor1lock)
        .operation("wheeltex", &Texturechange::wheeltex)
        .operation("flagstex", &Texturechange::flagstex)
        .operation("strngspite", &Texturechange::strngspite);
}

// These ids name rows of the shop's table. The lists must be filled before Start, since
// stored_item measures the stored numbers against their sizes.
void Texturechange::Awake() {
    shop::fill_sprites(engine(), steringSprites, "steering");
    shop::fill_clips(engine(), hornclip, "horn");
    shop::fill_textures(engine(), tractor1_Tex, "paint");
    shop::fill_textures(engine(), tractor1_wheeltex, "wheels");
    shop::fill_textures(engine(), flagtex, "flags");
}

void Texturechange::Start() {
    // Time may have been stopped or slowed by the scene before; at scale 0 the timed sequences
    // here would not move on.
    engine().time().set_time_scale(1);
    // The shop opens on the tractor as the player last dressed it, every row on its item.
    restore_selected_looks();
    // The numbers on view are read from the store again, so an item tried on earlier but never
    // selected does not carry over.
    tractorno = shop::stored_item(engine(), keys::tractor_texture, tractor1_Tex.size());
    tractorwheelNO = shop::stored_item(engine(), keys::wheel_texture, tractor1_wheeltex.size());
    flags = shop::stored_item(engine(), keys::flag_texture, flagtex.size());
    strngNo = shop::stored_item(engine(), keys::steering_picture, steringSprites.size());
    shop::show_sprite(steringimage.get(), steringSprites, strngNo);
    tractor1lock();
    wheeltex();
    flagstex();
    strngspite();
    // The four refreshes above each switch this same panel by their own item, so the last would
    // decide. Setting it here, after them, opens the shop with the panel showing.
    set_active(skinpanl.get(), true);
    Device& device = Device::of(engine());
    device.set_sleep_timeout(sleep_never);
    // A device with exactly 2048 MB does not get the button.
    set_active(RewardBtn.get(), device.memory_mb() > reward_button_memory_mb);
    start_sequence(shop::swing_camera(drvCam, -150, -45));
}

void Texturechange::Update() {
    // Read from the store each frame, so a purchase need not update the label itself.
    if (totelbalance)
        totelbalance->text = std::to_string(engine().store().get(keys::total_balance));
}

void Texturechange::OnDestroy() {
    // A paint tried on but not bought (or not selected) stays in the shop: the levels drive the
    // tractor as it was selected.
    restore_selected_looks();
}

// Works from the store and not from the numbers on view, so it drops anything only tried on. The
// steering picture is not part of it: Start shows that one separately.
void Texturechange::restore_selected_looks() {
    shop::show_texture(tractor1_Mat.get(), tractor1_Tex,
                       shop::stored_item(engine(), keys::tractor_texture, tractor1_Tex.size()));
    shop::show_texture(tractor1_wheelMat.get(), tractor1_wheeltex,
                       shop::stored_item(engine(), keys::wheel_texture, tractor1_wheeltex.size()));
    shop::show_texture(flagMat.get(), flagtex,
                       shop::stored_item(engine(), keys::flag_texture, flagtex.size()));
}

// Tries a paint on: the material changes at once while the stored choice stays. The number is kept
// because buytexture and select act on the item on view and take no argument.
void Texturechange::tectot1Texture(int i) {
    tractorno = i;
    shop::show_texture(tractor1_Mat.get(), tractor1_Tex, i);
    tractor1lock();
}

// The same path as for paint, with the wheels' own number, material and row.
void Texturechange::tectotwheel(int i) {
    tractorwheelNO = i;
    shop::show_texture(tractor1_wheelMat.get(), tractor1_wheeltex, i);
    wheeltex();
}

void Texturechange::Flagstexs(int i) {
    flags = i;
    shop::show_texture(flagMat.get(), flagtex, i);
    flagstex();
}

void Texturechange::APPLYSTERING(int SteringNo) {
    strngNo = SteringNo;
    // The picture in use changes at once only for a free or bought one; a picture for sale is
    // just shown until it is bought and selected.
    if (SteringNo == 0 || shop::bought(engine(), SteringNo, keys::steering_picture))
        engine().store().set(keys::steering_picture, SteringNo);
    // Shown even when it is still for sale, so the player can see it before buying.
    shop::show_sprite(steringimage.get(), steringSprites, SteringNo);
    strngspite();
}

void Texturechange::applyhorn(int hornNo) {
    shop::play_horn(engine(), hornNo, hornclip, horn.get());
}

// Buys item n of a table row. It only marks the item as owned; putting it to use is left to the
// select methods. The callers refresh their row afterwards, whether the purchase went through or
// not.
void Texturechange::purchase(int n, std::string_view row) {
    const shop::Row& category = shop::row(row);
    // In 64 bits: a large item number must not wrap into a small price.
    const long long price = category.price_of(n);
    Store& store = engine().store();
    // The item and its price land together, or neither does.
    Store::Transaction group(store);
    // The balance is read inside the transaction, so the check and the new balance rest on the
    // same figure.
    const int balance = store.get(keys::total_balance);
    // A balance equal to the price is enough: 1500 coins buy an item at 1500 and leave 0. The
    // early return skips the commit, so nothing is written.
    if (n < 0 || balance < price) {
        start_sequence(low_balance());
        return;
    }
    // The row's word must be the same key the refresh method passes to show_row; otherwise the
    // item would be paid for and still be shown for sale.
    store.set(keys::number_word(n, category.word), 1);
    store.set(keys::total_balance, coins::add(balance, -price));
    group.commit();
}

// Runs as a sequence so that the purchase returns at once and the notice goes away by itself after
// its 2 seconds.
Sequence Texturechange::low_balance() {
    co_await wait_seconds(0);
    set_active(lowbalnce.get(), true);
    co_await wait_seconds(low_balance_seconds);
    set_active(lowbalnce.get(), false);
}

void Texturechange::buytexture() {
    purchase(tractorno, "paint");
    // Reads ownership again, so after a successful purchase the buy button gives way to select.
    tractor1lock();
}

void Texturechange::buytexturewheel() {
    purchase(tractorwheelNO, "wheels");
    wheeltex();
}

void Texturechange::buyflagss() {
    purchase(flags, "flags");
    flagstex();
}

void Texturechange::buystrngs() {
    purchase(strngNo, "steering");
    strngspite();
}

// From here on this paint is the one restore_selected_looks brings back, so it outlasts the shop.
// Without this call a bought paint is owned but not worn.
void Texturechange::select() {
    engine().store().set(keys::tractor_texture, tractorno);
}

void Texturechange::Selectwheell() {
    engine().store().set(keys::wheel_texture, tractorwheelNO);
}

void Texturechange::Selectflagss() {
    engine().store().set(keys::flag_texture, flags);
}

// A free or owned picture has already been stored by APPLYSTERING; this call is what puts one just
// bought to use.
void Texturechange::Selectstrngs() {
    engine().store().set(keys::steering_picture, strngNo);
}

void Texturechange::playerpostion() {
    GameObject* tractor = tractorplayer.get();
    const GameObject* spot = postion.get();
    // Turns the tractor as well as moving it, and does nothing if either object is missing.
    if (tractor && spot) tractor->set_position_and_rotation(spot->position(), spot->rotation());
}

void Texturechange::getRewardOnVideoAd() {}

// Refreshes the paint row from tractorno and must run after each change of that number or of what
// is owned. skinpanl is shared with the other three rows, so it follows whichever row was
// refreshed last.
void Texturechange::tractor1lock() {
    shop::show_row(engine(), tractorno, keys::tractor_texture, shop::row("paint").unit_price,
                   Select.get(), buy.get(), tractor1price.get(), skinpanl.get());
}

void Texturechange::wheeltex() {
    shop::show_row(engine(), tractorwheelNO, keys::wheel_texture, shop::row("wheels").unit_price,
                   Selectwheel.get(), buywheel.get(), wheelprice.get(), skinpanl.get());
}

void Texturechange::flagstex() {
    shop::show_row(engine(), flags, keys::flag_texture, shop::row("flags").unit_price,
                   Selectflags.get(), buyflags.get(), flagsprice.get(), skinpanl.get());
}

// Its buttons follow the steering picture on view, which need not be the stored one.
void Texturechange::strngspite() {
    shop::show_row(engine(), strngNo, keys::steering_picture, shop::row("steering").unit_price,
                   Selectstrng.get(), buystrng.get(), strngprice.get(), skinpanl.get());
}

} // namespace furrow
