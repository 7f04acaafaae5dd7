#include "kavro_os/notify.h"

#include "kavro_os/process.h"

namespace kavro_os::notify {

std::vector<std::string> command(std::string_view title, std::string_view text) {
    return {"notify-send", "--app-name=Kavro", "--", std::string(title), std::string(text)};
}

bool available() { return process::on_path("notify-send"); }

bool post(std::string_view title, std::string_view text) {
    return available() && process::spawn_detached(command(title, text));
}

}  // namespace kavro_os::notify
