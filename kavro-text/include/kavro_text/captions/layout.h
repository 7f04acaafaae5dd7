// Caption line layout: the pages of a track's caption words measured, broken into lines no wider than the
// template allows (shrunk or split when a page needs too many lines), ordered for right-to-left words and placed
// in a picture of a given size. Geometry in pixels of that picture, origin top left, y down.
#pragma once

#include "kavro_text/canvas.h"
#include "kavro_text/captions/bidi.h"
#include "kavro_text/captions/fonts.h"
#include "kavro_text/captions/paging.h"
#include "kavro_text/captions/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_text::captions::motion {
struct CaptionMotion;
}
namespace kavro_core::title_model {
struct TextLook;
}
namespace kavro_text::model {
using kavro_core::title_model::TextLook;
}

namespace kavro_text::captions::layout {

/// The font a caption is measured and drawn with.
struct CaptionFont {
    std::string family;
    std::vector<std::string> fallbacks;
    std::optional<std::string> urdu;
    double weight = 400;
    double size = 0;     ///< pixels
    double spacing = 0;  ///< letter spacing, pixels
    bool italic = false;
    bool operator==(const CaptionFont&) const = default;
};

/// The font of a text style at a size in pixels.
[[nodiscard]] CaptionFont caption_font(const types::CaptionTextStyle& style, double size_px);
/// The style's plain bold-or-normal font for right-to-left words: weight 700 or 400, no spacing, upright.
[[nodiscard]] CaptionFont plain_font(const types::CaptionTextStyle& style, double size_px);
/// The CSS font shorthand of a caption font: `italic 800 40px "Montserrat", "Noto Nastaliq Urdu", …`.
[[nodiscard]] std::string caption_font_css(const CaptionFont& font);

struct Metrics {
    double ascent = 0, descent = 0;  ///< pixels, positive
};

/// How layout measures text.
class Measure {
  public:
    virtual ~Measure() = default;
    /// Advance width of the text in pixels.
    [[nodiscard]] virtual double width(std::string_view text, const CaptionFont& font) = 0;
    /// The font's ascent (of "H") and descent (of "g").
    [[nodiscard]] virtual Metrics metrics(const CaptionFont& font) = 0;
    /// The ascent and descent of this text's ink.
    [[nodiscard]] virtual std::optional<Metrics> text_metrics(std::string_view text, const CaptionFont& font) = 0;
};

/// Measures on a small canvas over a font book, keeping every (font, text) width for its own life. Not
/// thread-safe: one per thread or guarded by its user.
class CanvasMeasure final : public Measure {
  public:
    explicit CanvasMeasure(canvas::Canvas canvas);
    /// A measurer over a font book; nothing when no canvas can be made.
    [[nodiscard]] static std::optional<CanvasMeasure> over(const canvas::BookPtr& fonts);

    [[nodiscard]] double width(std::string_view text, const CaptionFont& font) override;
    [[nodiscard]] Metrics metrics(const CaptionFont& font) override;
    [[nodiscard]] std::optional<Metrics> text_metrics(std::string_view text, const CaptionFont& font) override;
    /// The number of widths kept.
    [[nodiscard]] std::size_t kept() const { return kept_; }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Widths = std::unordered_map<std::string, double, Hash, std::equal_to<>>;
    void ready(const CaptionFont& font, bool rtl);
    // The widths of one font, found for the last font asked for without making its font text again.
    Widths& widths_of(const CaptionFont& font);
    canvas::Canvas canvas_;
    std::string css_;                                 // the font the canvas has now
    std::unordered_map<std::string, Widths> widths_;  // by font text and letter spacing
    std::optional<CaptionFont> last_font_;
    Widths* last_widths_ = nullptr;
    std::size_t kept_ = 0;
    std::optional<std::pair<CaptionFont, Metrics>> last_metrics_;
    std::unordered_map<std::string, Metrics> metrics_;
};

/// A band of the picture that captions keep above while it is shown (a card over the main picture). Pixels of the
/// layout's picture, seconds.
struct RaiseZone {
    std::optional<double> bottom;  ///< absent: the band reaches the bottom of the picture
    double start = 0, end = 0;
    double top = 0;
    bool operator==(const RaiseZone&) const = default;
};

/// A cut of the main line as the captions see it: a card shown over [start, end), with or without a picture and
/// a label, and the lengths of the transitions into it and out of it.
struct NumberCut {
    double start = 0, end = 0;
    bool visual = false;
    std::optional<std::string> label;
    double transition_in = 0, next_transition_in = 0;
    bool operator==(const NumberCut&) const = default;
};

/// The zones of the cuts on a `width` × `height` picture, one per cut in order: a card with a picture sits at the
/// bottom of the frame, one without in its middle; a label makes it taller.
[[nodiscard]] std::vector<RaiseZone> number_zones(std::span<const NumberCut> cuts, double width, double height);

/// One letter (grapheme cluster) of a laid-out word.
struct LaidChar {
    std::string text;
    double x = 0;      ///< from the word's left edge: the width of the word's text before this letter
    double width = 0;  ///< the width of the text up to and with this letter, less `x`
    bool operator==(const LaidChar&) const = default;
};

struct LaidWord {
    std::string text;
    double start = 0, end = 0;  ///< seconds
    double x = 0;               ///< left edge, after display ordering
    double width = 0;
    bool rtl = false;
    /// The word's letters when the track's animations work on letters and the word reads left to right; empty
    /// otherwise.
    std::vector<LaidChar> chars;
    bool emoji = false;  ///< the word is emoji only: drawn as a picture, without outline, glow or hard shadow
    bool operator==(const LaidWord&) const = default;
};

struct LaidLine {
    std::vector<LaidWord> words;  ///< reading order
    double x = 0;                 ///< left edge
    double width = 0;             ///< words plus one space between neighbours
    double baseline = 0;
    bool operator==(const LaidLine&) const = default;
};

/// The lines of a page, read like a vector. Pages that a layout made again keeps share their lines with the
/// layout they came from, so keeping a page costs a reference, not a copy of its words; a change copies first.
class LaidLines {
  public:
    using const_iterator = std::vector<LaidLine>::const_iterator;
    LaidLines() = default;

    [[nodiscard]] const_iterator begin() const { return lines().begin(); }
    [[nodiscard]] const_iterator end() const { return lines().end(); }
    [[nodiscard]] std::size_t size() const { return lines().size(); }
    [[nodiscard]] bool empty() const { return lines().empty(); }
    [[nodiscard]] const LaidLine& operator[](std::size_t i) const { return lines()[i]; }
    [[nodiscard]] const LaidLine& front() const { return lines().front(); }
    [[nodiscard]] const LaidLine& back() const { return lines().back(); }
    void push_back(LaidLine line);
    bool operator==(const LaidLines& other) const { return lines_ == other.lines_ || lines() == other.lines(); }

  private:
    [[nodiscard]] const std::vector<LaidLine>& lines() const;
    std::shared_ptr<std::vector<LaidLine>> lines_;
};

struct LaidPage {
    std::optional<std::pair<std::size_t, std::size_t>> source;  ///< source word range [first, end)
    LaidLines lines;
    double start = 0, end = 0;  ///< seconds
    double size = 0;            ///< font size in pixels chosen by fitting
    double top = 0, bottom = 0;
    double ascent = 0, descent = 0;
    bool exact = true;       ///< every word has an exact time: only then is a spoken word marked
    bool gap_after = false;  ///< the captions pause after this page
    bool continued = false;  ///< the page was cut off a longer one by fitting
    bool rtl = false;        ///< the page reads right to left
    /// The template the page is drawn with in place of the track's, when its caption has colours of its own, and
    /// the track's animations resolved with it (null: the track's).
    std::shared_ptr<const types::CaptionTemplate> look;
    std::shared_ptr<const motion::CaptionMotion> look_motion;
    bool operator==(const LaidPage&) const = default;
};

/// A laid-out caption track. Immutable once made; shared by the player and the export.
struct CaptionLayout {
    std::vector<LaidPage> pages;            ///< time order
    std::vector<paging::WordGroup> blocks;  ///< the caption words of each page, one per page
    std::vector<RaiseZone> raise_zones;     ///< the zones the pages were placed out of
    std::shared_ptr<const types::CaptionTemplate> look;
    double width = 0, height = 0;
    std::uint64_t key = 0;  ///< identity of the inputs; 0 until the track entry stamps it
    /// The track's resolved animations; null when it has none (the template's own page transitions play).
    std::shared_ptr<const motion::CaptionMotion> motion;
    /// The text look the template names, when the text world has it: the pages are painted in that look.
    std::shared_ptr<const model::TextLook> text_look;
    /// The words carry their letters (`LaidWord::chars`).
    bool letters = false;
    /// The library's font metadata: the weights animations ask for are drawn as the family can (null: the
    /// built-in weights of the caption families).
    std::shared_ptr<const fonts::FontTable> fonts;

    /// The index of the page shown at time `t` (seconds): start ≤ t < end.
    [[nodiscard]] std::optional<std::size_t> page_at(double t) const;
    /// The template page `page` is drawn with: its own look, else the track's.
    [[nodiscard]] const types::CaptionTemplate& look_of(const LaidPage& page) const;
    /// The animations page `page` plays: those of its own look, else the track's (null: none).
    [[nodiscard]] const motion::CaptionMotion* motion_of(const LaidPage& page) const;
};

/// Further inputs of a layout.
struct LayoutExtras {
    std::optional<double> end;  ///< the latest time the last page may reach; absent: the last word's end
    /// One flag per caption word: a page must begin at this word.
    std::optional<std::vector<bool>> breaks;
    /// Bands a page moves up out of while they are shown during it.
    std::vector<RaiseZone> raise_zones;
    /// The words the track's animations show at a time (0: no limit): pages then hold at most that many words.
    std::uint64_t group = 0;
    /// The track's animations show one line at a time: with a `group`, every page is one line.
    bool one_line = false;
    /// The track's animations work on letters: each word that reads left to right gets its letters' places.
    bool letters = false;

    bool operator==(const LayoutExtras&) const = default;
};

/// The letters of `text` in `font`, each placed by the width of the text before it (long words: past their first
/// letters, by the letters' own widths).
[[nodiscard]] std::vector<LaidChar> letters_of(std::string_view text, const CaptionFont& font, Measure& measure);

/// The letters animations number in a word: its laid letters, one for a word laid out without them (a word read
/// right to left, or any word of a layout that carries no letters).
[[nodiscard]] std::size_t letter_count(const LaidWord& word);

/// For each word of a page, line by line, the letters of the page before it (counted as `letter_count` does), and
/// last the letters of the whole page.
[[nodiscard]] std::vector<std::size_t> letter_starts(const LaidPage& page);

/// The layout of the caption words with a template on a `width` × `height` picture.
[[nodiscard]] CaptionLayout layout_captions(std::span<const paging::CaptionWord> words,
                                            const types::CaptionTemplate& look, Measure& measure,
                                            const LayoutExtras& extras, double width, double height);

/// The layout of `words` made again from `previous`, the layout of `previous_words` with the same template and
/// page breaks on the same picture size (other raise zones lay it out whole): the pages whose words the change leaves
/// alone are kept (moved to their new word indexes, timed again), and only the pages it touches are measured and broken
/// into lines. The result equals `layout_captions` of the same input; a `previous` of another template or size is laid
/// out whole.
[[nodiscard]] CaptionLayout relayout_captions(const CaptionLayout& previous,
                                              std::span<const paging::CaptionWord> previous_words,
                                              std::span<const paging::CaptionWord> words,
                                              const types::CaptionTemplate& look, Measure& measure,
                                              const LayoutExtras& extras, double width, double height);

/// The box (left, top, right, bottom) of the caption shown at `t`, with room for its decorations; none between
/// pages.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};
[[nodiscard]] std::optional<Box> caption_box_at(const CaptionLayout& layout, double t);

/// The decoration reach of a style in em: room kept above and below the lines for outline, shadow and boxes.
[[nodiscard]] double decoration_pad_em(const types::CaptionTemplate& look);

}  // namespace kavro_text::captions::layout
