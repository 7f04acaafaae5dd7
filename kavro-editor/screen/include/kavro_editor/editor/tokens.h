#pragma once
// The editor's colours: one palette record built once per frame for the night or light look and handed to every
// editor panel by reference. Panels read the tokens by name and never build the palette themselves.

#include "kavro_editor/ui.h"

namespace kavro_editor::editor::tokens {

using ui::Color;

/// The 71 colour tokens of the editor, in slot order, followed by the look.
struct Ed {
    Color base;
    Color card;
    Color sidebar;        ///< side navigation and tab-row background
    Color track;          ///< slider tracks and ruler bands
    Color control;        ///< chosen row and control background
    Color control_hover;  ///< control background when hovered or pressed
    Color field;          ///< input and inner-card background
    Color tone_7;
    Color line;  ///< borders, dividers, card separators
    Color tone_9;
    Color tone_10;
    Color well;  ///< toggle background when off
    Color shade;
    Color text_strong;  ///< titles, active tab text, icons of enabled buttons
    Color text;         ///< body text
    Color text_soft;    ///< secondary text on the timeline
    Color text_muted;   ///< muted text, sub-items, inactive tabs, chevrons
    Color tone_17;
    Color tone_18;
    Color tone_19;
    Color tone_20;
    Color tone_21;
    Color orange_deep;
    Color tone_23;
    Color green;
    Color yellow;
    Color orange;
    Color red;
    Color text_disabled;   ///< text and icons of disabled controls
    Color accent;          ///< accent fill
    Color accent_pressed;  ///< accent fill when pressed
    Color accent_text;     ///< text of chosen items and tabs, and of a toggle that is on
    Color accent_soft;     ///< background of a toggle or button that is on
    Color amber;
    Color red_text;
    Color green_text;  ///< success text on the timeline
    Color green_soft;
    Color violet;
    Color violet_soft;
    Color blue;
    Color teal_soft;
    Color contrast;
    Color contrast_2;
    Color swatch_1;
    Color swatch_2;
    Color swatch_3;
    Color swatch_4;
    Color swatch_5;
    Color swatch_6;
    Color swatch_7;
    Color swatch_8;
    Color swatch_9;
    Color swatch_10;
    Color swatch_11;
    Color swatch_12;
    Color swatch_13;
    Color swatch_14;
    Color swatch_15;
    Color violet_deep;
    Color amber_deep;
    Color white;
    Color violet_tint;
    Color violet_tint_strong;
    Color violet_ink;
    Color violet_bright;
    Color swatch_16;
    Color swatch_17;
    Color swatch_18;
    Color swatch_19;
    Color swatch_20;
    Color swatch_21;
    bool night = true;

    /// The palette of the night (`night` true) or light look. Built from constants; cannot fail.
    [[nodiscard]] static Ed of(bool night);
    /// The colour in slot `slot` (0–70); slots past the end give the last one.
    [[nodiscard]] Color slot(std::size_t slot) const;

    bool operator==(const Ed&) const = default;
};

/// Number of colour slots.
inline constexpr std::size_t SLOTS = 71;

/// `selected` of the side navigation and the view helpers: the chosen-row background, which is `control`.
[[nodiscard]] inline Color selected(const Ed& ed) { return ed.control; }

}  // namespace kavro_editor::editor::tokens
