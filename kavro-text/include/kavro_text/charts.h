// The typed model of chart items ("kind": "chart"), read and written back in kavro-core, and its debug text form.
#pragma once

#include "kavro_core/title_model/chart.h"

#include <string>

namespace kavro_text::charts {

using kavro_core::title_model::charts::ChartGraphic;
using kavro_core::title_model::charts::ChartRow;

using kavro_core::title_model::charts::MAX_COLUMNS;
using kavro_core::title_model::charts::MAX_ROWS;

using kavro_core::title_model::charts::chart_of;
using kavro_core::title_model::charts::is_family;
using kavro_core::title_model::charts::pick;
using kavro_core::title_model::charts::text;

/// Debug text form naming every field in declaration order.
[[nodiscard]] std::string text_form(const ChartGraphic& c);

}  // namespace kavro_text::charts
