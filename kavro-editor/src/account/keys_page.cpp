/*
 * Draws the settings page where users manage their own service keys, as groups of rows. A service
 * is known by its position in SERVICES, and groups, titles and notices go by that index. keys_page
 * calls key_row for the indices of a group, and key_row draws the buttons and then, for the row
 * chosen in KeyEdit, the key field or the remove question. KeyEdit belongs to the caller and
 * carries the open row from frame to frame. Nothing is stored here: a confirmed save or removal
 * goes out as a KeyWrite for the caller to carry out.
 */
#include "kavro_editor/account/keys_page.h"

#include <fmt/format.h>

#include <algorithm>

#include "kavro_editor/account/prefs_widgets.h"
#include "kavro_editor/fonts.h"
#include "kavro_editor/widgets.h"

namespace kavro_editor::account::settings {
namespace {

using kavro_net::keys::KeyField;
using ui::Rect;

// STOCK, SOUNDS, VOICE and bare refer to positions in this table, so a new entry goes at the end
// or those numbers must change with it. Lookups use at(), which throws std::out_of_range for an
// index past 11.
constexpr std::array<KeyService, 12> SERVICES = {{
    {KeyField::PexelsApiKey, "Stock photos and clips."},
    {KeyField::PixabayApiKey, "More photos and clips."},
    {KeyField::UnsplashAccessKey, "Free high-quality photos, credited."},
    {KeyField::OpenverseClientId, "Free CC0 / CC BY photos. Not endorsed by Openverse."},
    {KeyField::OpenverseClientSecret, "Goes with the client ID."},
    {KeyField::FreesoundApiKey, "Music and sounds \u2014 work without a key too."},
    {KeyField::ElevenLabsApiKey, "Auto captions from speech."},
    {KeyField::GeminiApiKey, "The chat AI with your Gemini key."},
    {KeyField::AnthropicApiKey, "The chat AI with your Anthropic API key (paid per use)."},
    {KeyField::OpenaiApiKey, "The chat AI with your OpenAI API key (paid per use)."},
    {KeyField::Ai33ProApiKey, "The voiceover with your AI33 Pro key."},
    {KeyField::DvidsApiKey, "U.S. military public-domain video (optional)."},
}};

constexpr std::array<std::uint8_t, 6> STOCK = {0, 1, 2, 3, 4, 11};
constexpr std::array<std::uint8_t, 1> SOUNDS = {5};
constexpr std::array<std::uint8_t, 1> VOICE = {6};
// Indices 7 to 10 are in no group, so keys_page does not draw them; key_row still accepts them
// from a caller that passes the index.
constexpr std::array<KeyGroup, 3> GROUPS = {{
    {"Stock pictures", "image", STOCK},
    {"Music & sounds", "music", SOUNDS},
    {"Voice", "mic", VOICE},
}};

// The two Openverse halves are named by their label alone.
bool bare(std::uint8_t index) { return index == 3 || index == 4; }

std::string_view label_of(std::uint8_t index) { return kavro_net::keys::key_label(SERVICES.at(index).field); }

float small_width(const ui::Ui& ui, std::string_view label) { return widgets::small_button_width(ui, label); }

}  // namespace

namespace {

// The title and the row's buttons: Add key, or Edit key and Remove key for a stored one.
void key_buttons(const ui::Ui& ui, const theme::Palette& p, bool stored, std::uint8_t index, KeyEdit& edit, float x,
                 float y, float width) {
    const std::string_view label = label_of(index);
    widgets::text(ui, widgets::LEFT_CENTER, key_title(index), fonts::sf(590, 13.5f), p.text, x, y + 9, width - 210);
    // Places a button by its right edge and also returns its left edge, so the row fills from the
    // right whatever the text widths. Remove key is therefore drawn first, and Edit key ends 6 to
    // the left of it.
    const auto row_button = [&](std::string_view text, std::string_view name, widgets::ButtonKind kind, float right) {
        const float w = small_width(ui, text);
        const bool clicked =
            widgets::named_button(ui, p, {right - w, y - 6, right, y + 24}, text, name, std::nullopt, kind, true, true)
                .clicked;
        return std::pair{clicked, right - w};
    };
    if (stored) {
        const auto [remove, left] =
            row_button("Remove key", fmt::format("{}: Remove key", label), widgets::ButtonKind::Danger, x + width);
        const auto [change, unused] =
            row_button("Edit key", fmt::format("{}: Edit key", label), widgets::ButtonKind::Plain, left - 6);
        (void)unused;
        if (change) {
            // The reset comes first so that it cannot undo the index set after it. Since all rows
            // share one KeyEdit, opening this row closes another.
            edit.reset();
            edit.key_editing = index;
        } else if (remove) {
            edit.reset();
            edit.key_removing = index;
        }
    } else if (row_button("Add key", fmt::format("{}: Add key", label), widgets::ButtonKind::Plain, x + width).first) {
        edit.reset();
        edit.key_editing = index;
    }
}

// The field a new key is pasted into, with Save and Cancel; returns the height it took.
float new_key_field(const ui::Ui& ui, const theme::Palette& p, std::uint8_t index, KeyEdit& edit,
                    std::optional<KeyWrite>& write, float x, float y, float width) {
    const float top = y;
    const std::string_view label = label_of(index);
    const std::string title = key_title(index);
    const std::string field_name = fmt::format("New {}", title);
    widgets::text(ui, widgets::LEFT_CENTER, field_name, fonts::sf(590, 12), p.muted, x, y + 6, 0);
    y += 18;
    // Leaves 200 for Save and Cancel but keeps the field at least 160 wide: a width of 600 gives
    // 400, and 300 gives 160.
    const float box_w = std::max(160.0f, width - 200);
    const Rect box{x, y, x + box_w, y + 34};
    ui::fill_rect(ui, box, p.control, 9);
    ui::stroke_rect(ui, box, p.line, 9, 1);
    const std::string hint = fmt::format("Paste your {} key", label);
    const auto typed = widgets::text_edit(ui, {box.min_x + 10, box.min_y, box.max_x - 10, box.max_y},
                                          ui.id_of("key-field", label), edit.key_text, fonts::sf(400, 13), p.text,
                                          field_name, true, true, widgets::FieldHint{hint, p.faint});
    const float save_w = small_width(ui, "Save");
    const Rect save_r{box.max_x + 10, y + 2, box.max_x + 10 + save_w, y + 32};
    const bool save = widgets::named_button(ui, p, save_r, "Save", fmt::format("Save {}", title), std::nullopt,
                                            widgets::ButtonKind::Primary, true, true)
                          .clicked;
    const float cancel_w = small_width(ui, "Cancel");
    const bool cancel =
        widgets::named_button(ui, p, {save_r.max_x + 8, y + 2, save_r.max_x + 8 + cancel_w, y + 32}, "Cancel",
                              fmt::format("{}: Cancel", label), std::nullopt, widgets::ButtonKind::Plain, true, true)
            .clicked;
    y += 34 + 12;
    const auto trimmed_empty = [&] {
        return std::all_of(edit.key_text.begin(), edit.key_text.end(),
                           [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    };
    // Submitting the field counts as Save. Blank text writes nothing and leaves the field open.
    // The write is built before the reset because it still needs key_text.
    if ((save || typed.entered) && !trimmed_empty()) {
        write = KeyWrite{SERVICES.at(index).field, edit.key_text, saved_notice(index)};
        edit.reset();
    } else if (cancel) {
        edit.reset();
    }
    // On the frame that closes the field this still counts its height, since it has been drawn;
    // the row shrinks on the next frame.
    return y - top;
}

// The question asked before a stored key is removed, with Cancel and Remove key; returns the height it took.
float remove_question(const ui::Ui& ui, const theme::Palette& p, std::uint8_t index, KeyEdit& edit,
                      std::optional<KeyWrite>& write, float x, float y, float width) {
    const float top = y;
    const std::string_view label = label_of(index);
    // A bare label already says what it names, so the word key is left out.
    const std::string question =
        bare(index) ? fmt::format("Remove the {}?", label) : fmt::format("Remove the {} key?", label);
    y += widgets::paragraph(ui, question, fonts::sf(590, 13), p.text, x, y, width) + 4;
    y += widgets::paragraph(ui, fmt::format("Kavro stops using {} until you add a key again.", label),
                            fonts::sf(400, 12), p.muted, x, y, width) +
         8;
    const float keep_w = small_width(ui, "Cancel");
    const bool keep = widgets::named_button(ui, p, {x, y, x + keep_w, y + 30}, "Cancel", fmt::format("{}: Keep", label),
                                            std::nullopt, widgets::ButtonKind::Plain, true, true)
                          .clicked;
    const float remove_w = small_width(ui, "Remove key");
    const bool remove = widgets::named_button(ui, p, {x + keep_w + 8, y, x + keep_w + 8 + remove_w, y + 30},
                                              "Remove key", fmt::format("Remove the {} key", label), std::nullopt,
                                              widgets::ButtonKind::DangerSoft, true, true)
                            .clicked;
    y += 30 + 12;
    // A removal travels through the same KeyWrite as a save, with its own notice. The row goes on
    // showing the key as stored until the caller passes updated keys.
    if (remove) {
        write = KeyWrite{SERVICES.at(index).field, "", removed_notice(index)};
        edit.reset();
    } else if (keep) {
        edit.reset();
    }
    return y - top;
}

}  // namespace

// Returns the height used, so the caller can stack rows: 12 above the title, 24 for the title
// line, the text with 12 below it, and the opened part if there is one.
float key_row(const ui::Ui& ui, const theme::Palette& p, const kavro_net::keys::OwnKeys& keys, std::uint8_t index,
              KeyEdit& edit, std::optional<KeyWrite>& write, float x, float y, float width,
              std::string_view description) {
    const float top = y;
    const bool stored = keys.has(SERVICES.at(index).field);
    ui::line(ui, x, y, x + width, y, p.line, 1);
    y += 12;
    key_buttons(ui, p, stored, index, edit, x, y, width);
    y += 24;
    y +=
        widgets::paragraph(ui, key_line(index, keys, description), fonts::sf(400, 12), p.muted, x, y, width - 210) + 12;
    // Checked after key_buttons has run, so a click opens its part within the same frame.
    if (edit.key_editing == index) {
        y += new_key_field(ui, p, index, edit, write, x, y, width);
    } else if (edit.key_removing == index) {
        y += remove_question(ui, p, index, edit, write, x, y, width);
    }
    return y - top;
}

// Both spans view constexpr tables with static storage, so they stay valid for the whole run of
// the program.
std::span<const KeyService> key_services() { return SERVICES; }
std::span<const KeyGroup> key_groups() { return GROUPS; }

std::string key_title(std::uint8_t index) {
    return bare(index) ? std::string(label_of(index)) : fmt::format("{} key", label_of(index));
}

// An empty description falls back to the one in the table. A stored key goes through masked_key
// before it joins the line; without one, the description stands alone.
std::string key_line(std::uint8_t index, const kavro_net::keys::OwnKeys& keys, std::string_view description) {
    const KeyService& service = SERVICES.at(index);
    const std::string_view said = description.empty() ? service.description : description;
    if (!keys.has(service.field)) {
        return std::string(said);
    }
    return fmt::format("{} \u00b7 key {}", said, kavro_net::keys::masked_key(keys.get(service.field)));
}

std::string saved_notice(std::uint8_t index) {
    return bare(index) ? fmt::format("{} saved.", label_of(index)) : fmt::format("{} key saved.", label_of(index));
}

std::string removed_notice(std::uint8_t index) {
    return bare(index) ? fmt::format("{} removed.", label_of(index)) : fmt::format("{} key removed.", label_of(index));
}

// The table's text for this service says sounds work without a key, which does not hold when there
// is no server, so that one case gets its own text.
std::string_view key_description(std::uint8_t index, const KeysRun& run) {
    const KeyService& service = SERVICES.at(index);
    // Without an account server there is nobody to sign in to, so no music or sound comes without a key.
    if (run.no_server && service.field == KeyField::FreesoundApiKey) return NO_SERVER_SOUNDS;
    return service.description;
}

KeysOut keys_page(const ui::Ui& ui, const theme::Palette& p, const std::optional<kavro_net::keys::OwnKeys>& keys,
                  const KeysRun& run, KeyEdit& edit, float x, float y, float width) {
    KeysOut out;
    const float top = y;
    if (!run.keeping.empty()) {
        y += widgets::paragraph(ui, run.keeping, fonts::sf(510, 12.5f), p.danger, x, y, width) + 12;
    }
    // Without a value the keys are still being read. No rows are drawn then, so no button can act
    // before it is known which keys are stored.
    if (!keys) {
        y += widgets::paragraph(ui, "Reading your keys\u2026", fonts::sf(400, 12.5f), p.muted, x, y, width) + 12;
        out.height = y - top;
        return out;
    }
    for (const KeyGroup& group : GROUPS) {
        y += prefs_pages::group(
                 ui, p, group.icon, group.title,
                 [&](const ui::Ui& u, float cx, float cy, float cw) {
                     float h = 0;
                     // Each row starts where the one before it ended, through h. They share
                     // out.write, which stays empty on a frame where nothing is saved or removed.
                     for (const std::uint8_t index : group.keys) {
                         h += key_row(u, p, *keys, index, edit, out.write, cx, cy + h, cw, key_description(index, run));
                     }
                     return h;
                 },
                 x, y, width) +
             2;
    }
    out.height = y - top;
    return out;
}

}  // namespace kavro_editor::account::settings
