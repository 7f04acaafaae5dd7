# Builds the program's resources into one generated source: the interface typeface (from the npm package that
# ships it), the generic icons (from the icon package), the brand marks and the program's own drawings.
# The npm packages are fetched by scripts/deps into .deps/npm (never committed); what is missing is left out
# with a warning, and the program falls back (no interface typeface, no generic icons).

set(KAVRO_NPM "${PROJECT_SOURCE_DIR}/.deps/npm/node_modules")
set(_gen "${CMAKE_CURRENT_BINARY_DIR}/generated/resources.cpp")
set(_deps "")

# Interface typeface: static weights.
set(_jk_dir "${KAVRO_NPM}/@expo-google-fonts/plus-jakarta-sans")
set(_jk_files 400 "400Regular/PlusJakartaSans_400Regular.ttf" 500 "500Medium/PlusJakartaSans_500Medium.ttf"
  600 "600SemiBold/PlusJakartaSans_600SemiBold.ttf" 700 "700Bold/PlusJakartaSans_700Bold.ttf"
  800 "800ExtraBold/PlusJakartaSans_800ExtraBold.ttf")
set(_asm "")
set(_jk_cases "")
list(LENGTH _jk_files _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE 0 ${_last} 2)
  math(EXPR j "${i} + 1")
  list(GET _jk_files ${i} w)
  list(GET _jk_files ${j} f)
  if(EXISTS "${_jk_dir}/${f}")
    list(APPEND _deps "${_jk_dir}/${f}")
    string(APPEND _asm "__asm__(\".section .rodata\\n.balign 16\\n.global kavro_jk${w}\\nkavro_jk${w}:\\n.incbin \\\"${_jk_dir}/${f}\\\"\\n.global kavro_jk${w}_end\\nkavro_jk${w}_end:\\n.byte 0\\n.previous\");\n")
    string(APPEND _asm "extern \"C\" const unsigned char kavro_jk${w}[];\nextern \"C\" const unsigned char kavro_jk${w}_end[];\n")
    string(APPEND _jk_cases "    case ${w}: return {kavro_jk${w}, static_cast<std::size_t>(kavro_jk${w}_end - kavro_jk${w})};\n")
  else()
    message(WARNING "kavro-editor: ${_jk_dir}/${f} is missing (run scripts/deps); the interface typeface is left out")
  endif()
endforeach()

# Generic icons: the drawings of the icon package, drawn white at 48 × 48.
set(_generic_names activity alert-circle alert-triangle align-center align-center-horizontal align-center-vertical
  align-end-horizontal align-end-vertical align-horizontal-distribute-center align-left align-right
  align-start-horizontal align-start-vertical align-vertical-distribute-center align-vertical-justify-center
  align-vertical-justify-end align-vertical-justify-start aperture archive arrow-down arrow-down-to-line arrow-down-up
  arrow-left arrow-right-left arrow-up arrow-up-down audio-lines audio-waveform ban bell blend bold bookmark bot
  briefcase brush building-2 camera captions case-sensitive chart-bar-big chart-column chart-pie check check-circle-2
  chevron-down chevron-left chevron-right chevron-up chevrons-up-down church circle-alert circle-check circle-help
  circle-x clapperboard clock clock-3 cloud-download columns-3 combine copy cpu diamond dices disc-3 donut door-open
  download ellipsis eraser external-link eye eye-off file-audio file-down file-plus file-plus-2 file-search file-text
  file-up file-video film flip-horizontal-2 flip-vertical-2 folder folder-input folder-kanban folder-open folder-plus
  funnel gauge globe grid-2x2 grid-3x3 hand hard-drive hard-drive-download history hourglass house image image-off
  image-plus images info italic key-round keyboard landmark languages layers layers-3 layout-grid layout-template
  library link link-2 list list-music list-todo list-tree list-video loader-2 loader-circle lock lock-open log-out mail
  maximize-2 megaphone merge message-square message-square-plus mic minus monitor-cog monitor-play moon more-horizontal
  mouse-pointer-2 move move-vertical music music-2 palette panel-bottom panel-bottom-open panel-left panel-left-open
  panel-right panel-right-open paperclip pause pen-line pen-tool pencil phone picture-in-picture-2 pin pin-off pipette
  play plus radio redo-2 refresh-cw repeat rocket rotate-ccw scan-eye scissors search settings shield shield-check shuffle
  skip-back skip-forward slice sliders-horizontal smartphone snowflake sparkles speaker square
  square-arrow-out-up-right square-dashed-mouse-pointer squirrel star stethoscope sticker subtitles sun sun-moon
  text-search trash-2 triangle-alert type underline undo-2 upload user user-round users volume-2 volume-x wallpaper
  wand-sparkles waves wind x zap zoom-in zoom-out)
# Names that share one drawing.
set(_alias_alert-circle circle-alert)
set(_alias_alert-triangle triangle-alert)
set(_alias_captions subtitles)
set(_alias_check-circle-2 circle-check)
set(_alias_ellipsis more-horizontal)
set(_alias_layers layers-3)
set(_alias_loader-2 loader-circle)

set(_generic "")
set(_generic_count 0)
foreach(name ${_generic_names})
  set(src ${name})
  if(DEFINED _alias_${name})
    set(src ${_alias_${name}})
  endif()
  set(file "${KAVRO_NPM}/lucide-static/icons/${src}.svg")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  list(APPEND _deps "${file}")
  file(READ "${file}" svg)
  string(REGEX REPLACE "<!--[^>]*-->\n?" "" svg "${svg}")
  string(REGEX REPLACE "[ \n]*class=\"[^\"]*\"" "" svg "${svg}")
  string(REPLACE "width=\"24\"" "width=\"48\"" svg "${svg}")
  string(REPLACE "height=\"24\"" "height=\"48\"" svg "${svg}")
  string(REPLACE "stroke=\"currentColor\"" "stroke=\"#ffffff\"" svg "${svg}")
  string(APPEND _generic "    {\"${name}\", R\"kvsvg(${svg})kvsvg\"},\n")
  math(EXPR _generic_count "${_generic_count} + 1")
endforeach()
if(_generic_count EQUAL 0)
  message(WARNING "kavro-editor: the icon package is missing (run scripts/deps); generic icons are left out")
endif()

# The program's own drawings (committed): tool and track icons, logos and logo face pieces.
set(_own "")
file(GLOB _own_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/*.svg")
list(SORT _own_files)
foreach(file ${_own_files})
  get_filename_component(name "${file}" NAME_WE)
  list(APPEND _deps "${file}")
  file(READ "${file}" svg)
  string(APPEND _own "    {\"${name}\", R\"kvsvg(${svg})kvsvg\"},\n")
endforeach()
set(_brand_own "")
file(GLOB _brand_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/brand/*.svg")
list(SORT _brand_files)
foreach(file ${_brand_files})
  get_filename_component(name "${file}" NAME_WE)
  list(APPEND _deps "${file}")
  file(READ "${file}" svg)
  string(APPEND _brand_own "    {\"${name}\", R\"kvsvg(${svg})kvsvg\"},\n")
endforeach()

# Brand marks of outside services: name, mark file, fill ("" for the tint white).
set(_marks claude claude D97757 elevenlabs elevenlabs "" gemini googlegemini 8E75B2 pexels pexels 05A081
  pixabay pixabay "")
set(_brands "")
list(LENGTH _marks _n)
math(EXPR _last "${_n} - 1")
foreach(i RANGE 0 ${_last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET _marks ${i} name)
  list(GET _marks ${j} slug)
  list(GET _marks ${k} fill)
  set(file "${KAVRO_NPM}/simple-icons/icons/${slug}.svg")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  if(fill STREQUAL "")
    set(fill "ffffff")
  endif()
  list(APPEND _deps "${file}")
  file(READ "${file}" svg)
  string(REPLACE "<svg " "<svg width=\"48\" height=\"48\" fill=\"#${fill}\" " svg "${svg}")
  string(APPEND _brands "    {\"${name}\", R\"kvsvg(${svg})kvsvg\"},\n")
endforeach()

# The guide's pictures (committed WebP files, made by scripts/guide-pictures), by file name.
set(_guide_cases "")
set(_guide_deps "")
file(GLOB _guide_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/guide/*.webp")
list(SORT _guide_files)
foreach(file ${_guide_files})
  get_filename_component(name "${file}" NAME_WE)
  if(NOT name MATCHES "^[a-z0-9]+$")
    message(FATAL_ERROR "kavro-editor: ${file}: a guide picture is named in lower-case letters and digits")
  endif()
  list(APPEND _deps "${file}")
  list(APPEND _guide_deps "${file}")
  string(APPEND _asm "__asm__(\".section .rodata\\n.balign 16\\n.global kavro_guide_${name}\\nkavro_guide_${name}:\\n.incbin \\\"${file}\\\"\\n.global kavro_guide_${name}_end\\nkavro_guide_${name}_end:\\n.byte 0\\n.previous\");\n")
  string(APPEND _asm "extern \"C\" const unsigned char kavro_guide_${name}[];\nextern \"C\" const unsigned char kavro_guide_${name}_end[];\n")
  string(APPEND _guide_cases "    if (name == \"${name}\") return {kavro_guide_${name}, static_cast<std::size_t>(kavro_guide_${name}_end - kavro_guide_${name})};\n")
endforeach()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_deps})
set(_content "// Generated by kavro-editor/resources.cmake; do not edit.
#include <span>

#include \"detail/resources.h\"

${_asm}
namespace kavro_editor::resources {
namespace {
constexpr Drawing GENERIC[] = {
${_generic}    {\"\", \"\"},
};
constexpr Drawing OWN[] = {
${_own}    {\"\", \"\"},
};
constexpr Drawing BRANDS[] = {
${_brands}    {\"\", \"\"},
};
constexpr Drawing BRAND_OWN[] = {
${_brand_own}    {\"\", \"\"},
};
} // namespace

Blob jakarta(int weight) {
    switch (weight) {
${_jk_cases}    default: return {};
    }
}
std::span<const Drawing> generic_icons() { return {GENERIC, std::size(GENERIC) - 1}; }
std::span<const Drawing> own_icons() { return {OWN, std::size(OWN) - 1}; }
std::span<const Drawing> brand_marks() { return {BRANDS, std::size(BRANDS) - 1}; }
std::span<const Drawing> own_brand() { return {BRAND_OWN, std::size(BRAND_OWN) - 1}; }
Blob guide_picture(std::string_view name) {
${_guide_cases}    (void)name;
    return {};
}
} // namespace kavro_editor::resources
")
file(CONFIGURE OUTPUT "${_gen}" CONTENT "${_content}" @ONLY)
set(KAVRO_EDITOR_RESOURCES "${_gen}")
# The pictures are read by the assembler: a changed picture rebuilds the generated source.
if(_guide_deps)
  set_source_files_properties("${_gen}" PROPERTIES OBJECT_DEPENDS "${_guide_deps}")
endif()
