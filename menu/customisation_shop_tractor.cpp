#include "menu/customisation_shop_tractor.h"

#include "core/coins.h"
#include "core/keys.h"
#include "menu/customisation_shop_items.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <string>

namespace furrow {

FURROW_COMPONENT(Texturechange1);

namespace {
constexpr int unit_price = shop::quick_paint_unit_price;
} // namespace

void Texturechange1::declare(Declaration& d) {
    d.field("steringSprites", steringSprites)
        .field("steringimage", steringimage)
        .field("horn", horn)
        .field("hornclip", hornclip)
        .field("drvCam", drvCam)
        .field("totelbalance", totelbalance)
        .field("Select", Select)
        .field("buy", buy)
        .field("tractor1price", tractor1price)
        .field("tractor1_Mat", tractor1_Mat)
        .field("tractor1_Tex", tractor1_Tex)
        .shared("tractorno", tractorno)
        .field("tractor1_wheelMat", tractor1_wheelMat)
        .field("tractor1_wheeltex", tractor1_wheeltex)
        .shared("tractorwheel", tractorwheel)
        .field("flagMat", flagMat)
        .field("flagtex", flagtex)
        .shared("flags", flags)
        .operation("tectot1Texture", &Texturechange1::tectot1Texture)
        .operation("buytexture", &Texturechange1::buytexture)
        .operation("select", &Texturechange1::select)
        .operation("tectotwheel", &Texturechange1::tectotwheel)
        .operation("flag", &Texturechange1::flag)
        .operation("APPLYSTERING", &Texturechange1::APPLYSTERING)
        .operation("applyhorn", &Texturechange1::applyhorn)
        .operation("tractor1lock", &Texturechange1::tractor1lock);
}

void Texturechange1::Awake() {
    shop::fill_sprites(engine(), steringSprites, "steering");
    shop::fill_clips(engine(), hornclip, "horn");
    shop::fill_textures(engine(), tractor1_Tex, "paint");
    shop::fill_textures(engine(), tractor1_wheeltex, "wheels");
    shop::fill_textures(engine(), flagtex, "flags");
}

void Texturechange1::Start() {
    // The materials keep what they show: this shop opens on the tractor as it drives.
    engine().time().set_time_scale(1);
    Device::of(engine()).set_sleep_timeout(sleep_never);
    start_sequence(shop::swing_camera(drvCam, -154, -15));
    // At the first start of a run nothing has painted the tractor yet, so it would wear the
    // first paint while a returning player chose another: it wears the chosen one from the
    // first frame, as every later visit does (the shops put it back when they close).
    if (tractorno == 0) {
        const int chosen = shop::stored_item(engine(), keys::tractor_texture, tractor1_Tex.size());
        if (chosen != 0) {
            tractorno = chosen;
            shop::show_texture(tractor1_Mat.get(), tractor1_Tex, chosen);
        }
    }
    // The previewed paint outlives the shop; its row must say so at once, or
    // SELECT would be on offer for a paint that was tried on and never bought.
    tractor1lock();
}

void Texturechange1::Update() {
    if (totelbalance)
        totelbalance->text = std::to_string(engine().store().get(keys::total_balance));
}

void Texturechange1::OnDestroy() {
    // Paint is the one thing sold here: a paint tried on and not selected stays in the shop.
    // Wheels and flags are free and chosen by trying them on, so they stay as they are.
    shop::show_texture(tractor1_Mat.get(), tractor1_Tex,
                       shop::stored_item(engine(), keys::tractor_texture, tractor1_Tex.size()));
}

void Texturechange1::tectot1Texture(int i) {
    tractorno = i;
    shop::show_texture(tractor1_Mat.get(), tractor1_Tex, i);
    tractor1lock();
}

void Texturechange1::buytexture() {
    // Strictly less: a balance equal to the price is not enough here, and a refusal is silent.
    const int n = tractorno;
    const long long price = static_cast<long long>(n) * unit_price;
    Store& store = engine().store();
    // The paint and its price land together, or neither does.
    store.atomically([&] {
        const int balance = store.get(keys::total_balance);
        if (n >= 0 && price < balance) {
            store.set(keys::number_word(n, keys::tractor_texture), 1);
            store.set(keys::total_balance, coins::add(balance, -price));
        }
    });
    tractor1lock();
}

void Texturechange1::select() {
    engine().store().set(keys::tractor_texture, tractorno);
}

void Texturechange1::tectotwheel(int i) {
    tractorwheel = i;
    shop::show_texture(tractor1_wheelMat.get(), tractor1_wheeltex, i);
}

void Texturechange1::flag(int i) {
    flags = i;
    shop::show_texture(flagMat.get(), flagtex, i);
}

void Texturechange1::APPLYSTERING(int SteringNo) {
    engine().store().set(keys::steering_picture, SteringNo);
    shop::show_sprite(steringimage.get(), steringSprites, SteringNo);
}

void Texturechange1::applyhorn(int hornNo) {
    shop::play_horn(engine(), hornNo, hornclip, horn.get());
}

void Texturechange1::tractor1lock() {
    shop::show_row(engine(), tractorno, keys::tractor_texture, unit_price, Select.get(), buy.get(),
                   tractor1price.get(), nullptr);
}

} // namespace furrow
