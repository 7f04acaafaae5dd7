// The one error value of the editor's MCP side: why Kavro could not be added to an agent, or why an input tool's
// call makes no steps.
#pragma once

#include <fmt/core.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kavro_editor::mcp {

/// A failure of the MCP side: a kebab-case code ("not-json", "timed-out" …) and the sentence shown to the person or
/// the agent.
struct McpError {
    std::string code;
    std::string message;
    bool operator==(const McpError&) const = default;
    friend bool operator==(const McpError& e, std::string_view s) { return e.message == s; }
    friend std::ostream& operator<<(std::ostream& out, const McpError& e) { return out << e.message; }
};

/// An MCP error of `code` saying `message`.
[[nodiscard]] inline McpError mcp_error(std::string code, std::string message) {
    return McpError{std::move(code), std::move(message)};
}

}  // namespace kavro_editor::mcp

/// "{}" writes the error's sentence.
template <>
struct fmt::formatter<kavro_editor::mcp::McpError> : fmt::formatter<std::string_view> {
    template <class Context>
    auto format(const kavro_editor::mcp::McpError& e, Context& ctx) const {
        return fmt::formatter<std::string_view>::format(e.message, ctx);
    }
};
