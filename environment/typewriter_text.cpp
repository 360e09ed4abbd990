#include "environment/typewriter_text.h"

#include "core/keys.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace furrow {

FURROW_COMPONENT(AutoTypeText);

namespace {

// Bytes in the UTF-8 character that starts with `lead`, so a letter is never
// shown half-written.
std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

void AutoTypeText::declare(Declaration& d) {
    d.field("letterPause", letterPause).field("sound", sound).field("word", word);
    d.field("music", music);
}

void AutoTypeText::OnEnable() {
    Text* text = get_component<Text>();
    if (!text) return;
    word = text->text;
    text->text.clear();
    start_sequence(TypeText());
}

void AutoTypeText::OnDisable() {
    // Switching the component off must also stop the typing, or letters would
    // land in the text it has just cleared.
    stop_all_sequences();
    if (Text* text = get_component<Text>()) text->text.clear();
}

Sequence AutoTypeText::TypeText() {
    if (!music) co_return;
    const std::string letters = word;
    for (std::size_t at = 0; at < letters.size();) {
        const std::size_t n = utf8_length(static_cast<unsigned char>(letters[at]));
        Text* text = get_component<Text>();
        if (!text) co_return;
        text->text += letters.substr(at, n);
        at += n;
        if (engine().store().get(keys::music) == 0 && sound)
            if (auto* source = get_component<AudioSource>()) source->play_one_shot(sound.get());
        co_await wait_seconds(letterPause);
    }
}

} // namespace furrow
