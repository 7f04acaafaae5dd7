#pragma once
// The account side of the interface: what the sign-in screen and the account pages show, and every call to the
// maker's account server. A call runs on a short-lived thread of its own (or inline, in tests) and sends exactly
// one message, (job, result), which `poll` takes on the UI thread once per frame.

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kavro_editor/account/account_jobs.h"
#include "kavro_editor/account/dots.h"
#include "kavro_editor/account/face.h"
#include "kavro_editor/account/mood.h"
#include "kavro_editor/account/splash.h"
#include "kavro_editor/account/trouble.h"
#include "kavro_net/account.h"

namespace kavro_editor::account {

using trouble::Spot;
using trouble::Trouble;

/// Which sign-in form is shown.
enum class SignInView : std::uint8_t { Password = 0, EmailCode, Create, ConfirmEmail, Reset };

/// The mascot's speech bubble.
struct Said {
    std::string text;
    double at = 0;
    double until = 0;
    bool keep = false;
};

// ---- Words, the client and the local test account -----------------------------------------------------------------

/// The sentence shown for an error, chosen by its code; any code not known gives "Something went wrong. Try
/// again.".
[[nodiscard]] std::string error_words(const AccountError& error);
/// The one shared account client of the program, over the data folder's device id and the edition's "account"
/// secret item; `base` overrides the build's server address (tests, a local server).
[[nodiscard]] std::shared_ptr<Account> real_account(const std::filesystem::path& data_folder,
                                                    std::optional<std::string> base = std::nullopt);
/// The signed-in user of the local test account.
[[nodiscard]] AccountUser test_user();
/// The answer the local test account gives a job (never an error); sign-outs change `state` at once.
[[nodiscard]] Out test_answer(Job job, std::optional<AccountState>& state);

class AccountUi {
  public:
    using Clock = std::chrono::steady_clock;

    /// Starts the first session check. Without a client every call is answered at once by the local test account
    /// (the user starts signed in); with `inline_calls` each call runs on the calling thread.
    AccountUi(std::shared_ptr<Account> client, bool inline_calls);
    /// A run with no account server set up: nobody is signed in, the sign-in screen is never shown, and every
    /// account call is refused with `kavro_net::account::NO_SERVER_WORDS` without a request.
    struct NoServer {};
    explicit AccountUi(NoServer);

    /// The messages handled in this frame, in arrival order. `focused`: whether the window holds the keyboard
    /// focus; `wake` asks the window for a frame from any thread (kept at the first call).
    std::vector<Message> poll(bool focused, const std::function<void()>& wake);
    /// A frame is due within this time (the offline re-check); none when nothing waits.
    [[nodiscard]] std::optional<std::chrono::milliseconds> repaint_within() const;

    /// Seconds on the account clock.
    [[nodiscard]] double now() const;
    void tick(double now);
    void say(std::string text, bool keep);
    void calm();
    void mistake(Spot spot, std::string text, std::string_view line);
    void typed_in(Spot spot);
    void celebrate();
    void try_again();
    void check();
    void arrived(AccountState state);

    // Sign-in calls; they read the form fields.
    void sign_in();
    void sign_up();
    void send_code();
    void verify_code();
    void recover();
    void verify_recovery();
    void set_password();
    void reset_password();
    void mfa();
    void mfa_recovery();
    void sign_out();

    /// Starts one of the account pages' calls with its inputs (empty when the call takes none).
    void start(Job job, std::vector<std::string> inputs);
    /// Starts the loads a page shows: the Account page (5) the profile and, unless it is held or on its way, the
    /// photo; the Security page (6) the profile, the signed-in computers and the recent activity.
    void open_page(int page);
    /// Asks the server for the account photo once per sign-in, quietly: the top bar shows it. A failure is not
    /// said and lets the next page visit or session check ask again.
    void fetch_photo();

    /// Whether a user is signed in.
    [[nodiscard]] bool signed_in() const;
    /// Whether this computer's own account-bound features (the AI connections) may run: someone is signed in, or
    /// the run has no account server to sign in to.
    [[nodiscard]] bool local_use() const { return no_server || signed_in(); }
    /// The signed-in user; none otherwise.
    [[nodiscard]] const AccountUser* user() const;
    /// Replaces the splash face by the first-run reel (`short_` false) or a short variant; nothing without a splash.
    void set_splash(bool short_, std::uint8_t kind);
    /// Whether the splash is shown: while the first session check has not answered, and until the splash face's
    /// length (2 s without one) has passed since it started.
    [[nodiscard]] bool splash_showing() const;
    /// Whether the sign-in screen is to be shown instead of the application.
    [[nodiscard]] bool wants_sign_in() const;

    // What the screens show (the UI thread reads and writes these).
    std::shared_ptr<Account> client;
    bool inline_calls = false;
    /// No account server is set up for this run (and this is not the local test account).
    bool no_server = false;
    std::optional<AccountState> state;
    std::optional<Job> busy;
    std::optional<std::string> error;
    std::optional<std::string> notice;
    Clock::time_point checked_at;
    Clock::time_point start_at;
    std::string email, password, name, code, new_password, recovery_code;
    SignInView view = SignInView::Password;
    Job last_job = Job::SignIn;
    std::optional<SignInView> last_view;
    bool code_sent = false;
    bool recovery_ok = false;
    bool use_recovery = false;
    bool caps = false;
    bool show_password = false;
    std::optional<Spot> focus_spot;
    /// The field that takes the keyboard when it is next drawn: the next or the previous one after Tab or
    /// Shift+Tab.
    std::optional<Spot> focus_next;
    /// While the keyboard moves to `typing_for` (the toolkit hands it over a frame or two after it is asked), the
    /// characters typed meanwhile, given to that field once it has the keyboard; and the frames waited so far.
    std::optional<Spot> typing_for;
    std::vector<std::uint32_t> typed_ahead;
    int typing_frames = 0;
    std::vector<std::pair<Spot, std::pair<float, float>>> spots;
    std::optional<std::pair<float, float>> button_at;
    std::uint8_t wrong_passwords = 0;
    std::optional<std::pair<Spot, std::string>> mistake_shown;
    double mistake_at = NEVER;
    double card_shake_at = NEVER;
    double hint_at = NEVER;
    std::optional<Trouble> trouble;
    std::optional<double> nap_until;
    double nap_secs = 0;
    std::optional<Clock::time_point> resend_at;
    std::optional<Clock::time_point> celebrate_until;
    std::optional<Said> said;
    /// The mascot of the sign-in screen.
    face::Face face = face::drawn_in(0, 1.9);
    /// The sign-in screen has started the mascot's intro.
    bool replayed = false;
    std::vector<std::pair<double, Reaction>> reactions;
    /// The steering of the dots field behind the sign-in screen.
    Dots dots{.on_top = true};
    /// The splash performance and when the splash started; none when no splash is shown.
    std::optional<splash::SplashFace> splash;
    std::optional<Clock::time_point> splash_start;
    bool was_focused = true;

    /// The last answers of the account pages' calls.
    std::optional<AccountProfile> profile;
    /// The last profile load failed (a loaded profile is kept).
    bool load_failed = false;
    /// The photo was asked for in this sign-in; `photo_quietly` while that quiet request is on its way.
    bool photo_asked = false;
    bool photo_quietly = false;
    std::vector<kavro_net::account::Value> devices;
    std::optional<kavro_net::account::Value> enrolment;
    std::vector<std::string> recovery_codes;
    /// The account photo as downloaded or uploaded (any picture format); none when the account has none.
    std::optional<std::string> photo;
    /// The photo as a data URL for the texture cache; made again when the photo changes.
    std::string photo_url;
    /// The account's recent security events, newest first as the server gives them.
    std::vector<kavro_net::account::Value> activity;
    /// The inputs of the account pages' forms, and whether they asked for the profile and devices yet.
    std::string page_name, page_code, page_current, page_new;
    std::string page_email, page_email_password, page_email_code, page_delete_password, page_delete_code;
    /// A change of address waits for the code mailed to the new one.
    bool email_code_sent = false;
    /// The delete section asks for the password.
    bool confirm_delete = false;
    /// The pages' last success sentence ("Your email changed.").
    std::optional<std::string> page_notice;
    /// The pages whose loads were started in this sign-in: bit 0 the Account page, bit 1 the Security page.
    std::uint8_t pages_asked = 0;
    /// The account menu under the top bar's photo is open.
    bool menu_open = false;
    /// The height of the sign-in card in the last frame.
    float card_height = 0;

  private:
    /// Steps 2 to 5 of starting a call: the test account, `busy`, and the worker.
    void launch(Job job, std::vector<std::string> inputs, bool from_sign_in);
    void failed(Job job, const AccountError& error);
    void succeeded(Job job, Out out);
    [[nodiscard]] bool email_ok();

    std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
    std::function<void()> wake_;
};

}  // namespace kavro_editor::account
