/*
 * Runs every account action as a job and turns its answer into the state that the sign-in form and
 * settings pages draw from. launch hands the job to run_job on a worker thread, or calls it in
 * place for inline use, and the answer goes into a Channel. poll takes the answers out on the
 * caller's side and passes them to succeeded or failed, so those two, not the workers, change the
 * AccountUi. The caller has to keep calling poll for answers to take effect, and tick for the
 * timed moods, spoken lines and naps to move on. Those timings are seconds on the scale of now().
 */
#include "kavro_editor/account/account_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <thread>

#include "detail/overloaded.h"

namespace kavro_editor::account {

namespace {

using kavro_editor::detail::Overloaded;
namespace net = kavro_net::account;

// Strips blanks from both ends by narrowing the view, then copies what is left; text made up of
// blanks alone gives an empty string.
std::string trim(std::string_view t) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    return std::string(t);
}

// The index of the held alternative, so two signed-in states with different users count as the
// same kind.
std::size_t kind_of(const AccountState& s) { return s.index(); }

// A missing input reads as an empty string instead of running past the end, so run_job may ask for
// any position. The fallback is static, which keeps the returned reference valid.
const std::string& at(const std::vector<std::string>& inputs, std::size_t i) {
    static const std::string none;
    return i < inputs.size() ? inputs[i] : none;
}

Result state_out(net::AccountResult<AccountState> r) {
    if (!r) return tl::unexpected(r.error());
    return Out{out::State{std::move(*r)}};
}

Result finished(net::AccountResult<void> r) {
    if (!r) return tl::unexpected(r.error());
    return Out{out::Finished{}};
}

// Relies on the order of the Job enum: whatever is declared from SignIn through MfaRecovery is
// treated as a sign-in call, which decides how failures are shown and whether success celebrates.
// A new job must be placed with that in mind.
bool sign_in_job(Job job) { return job >= Job::SignIn && job <= Job::MfaRecovery; }

}  // namespace

void Channel::send(Message message) {
    const std::lock_guard held(lock_);
    queue_.push_back(std::move(message));
}

// Does not wait: an empty queue gives std::nullopt at once. Messages come out in the order they
// were sent, which is the order the jobs ended and not necessarily the order they were started.
std::optional<Message> Channel::take() {
    const std::lock_guard held(lock_);
    if (queue_.empty()) return std::nullopt;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

// Runs on a worker thread in normal use, so it works from the client and its inputs alone and must
// not reach into an AccountUi. Inputs go by position, in the order the launching method lists
// them. The alternative put in Out matters as much as its content, because succeeded picks its
// handler by it.
Result run_job(Account& client, Job job, const std::vector<std::string>& in) {
    switch (job) {
        case Job::CheckSession:
            return state_out(client.state());
        case Job::SignIn:
            return state_out(client.sign_in(at(in, 0), at(in, 1)));
        case Job::SignUp: {
            auto r = client.sign_up(at(in, 0), at(in, 1), at(in, 2));
            if (!r) return tl::unexpected(r.error());
            return Out{out::SignUp{std::move(*r)}};
        }
        case Job::SendCode:
            return finished(client.send_code(at(in, 0)));
        case Job::VerifyCode:
            return state_out(client.verify_code(at(in, 0), at(in, 1)));
        case Job::Recover:
            return finished(client.recover(at(in, 0)));
        // What the client returns on success is dropped; the form only needs to know that the code
        // was accepted, and finished then sends the new password.
        case Job::VerifyRecovery: {
            auto r = client.verify_recovery(at(in, 0), at(in, 1));
            if (!r) return tl::unexpected(r.error());
            return Out{out::Finished{}};
        }
        // The state is asked for after the change so that the job answers with out::State. A
        // signed-in answer then celebrates and clears the form like the other ways of signing in.
        case Job::SetPassword: {
            if (auto r = client.change_password(at(in, 0), std::nullopt); !r) return tl::unexpected(r.error());
            return state_out(client.state());
        }
        case Job::Mfa:
            return state_out(client.mfa(at(in, 0)));
        case Job::MfaRecovery:
            return state_out(client.mfa_recovery(at(in, 0)));
        // Answers with success whatever the client call did, so signing out always clears the
        // account from the pages.
        case Job::SignOut:
            client.sign_out();
            return Out{out::Finished{}};
        case Job::Rename:
            return state_out(client.rename(at(in, 0)));
        case Job::Profile: {
            auto r = client.profile();
            if (!r) return tl::unexpected(r.error());
            return Out{out::Profile{std::move(*r)}};
        }
        case Job::Photo: {
            auto r = client.avatar();
            if (!r) return tl::unexpected(r.error());
            return Out{out::Photo{std::move(*r)}};
        }
        // The reply is built from the inputs that were just uploaded, so the new picture shows
        // without a second download.
        case Job::SetPhoto: {
            if (auto r = client.set_avatar(at(in, 0), at(in, 1)); !r) return tl::unexpected(r.error());
            return Out{out::Photo{net::Photo{at(in, 0), at(in, 1)}}};
        }
        case Job::RemovePhoto: {
            if (auto r = client.remove_avatar(); !r) return tl::unexpected(r.error());
            return Out{out::Photo{std::nullopt}};
        }
        case Job::Sessions:
        case Job::Activity: {
            auto r = job == Job::Sessions ? client.sessions() : client.activity();
            if (!r) return tl::unexpected(r.error());
            return Out{out::Rows{std::move(*r)}};
        }
        case Job::SignOutDevice:
            return finished(client.sign_out_device(at(in, 0)));
        case Job::SignOutOthers:
            return finished(client.sign_out_others());
        case Job::MfaEnroll: {
            auto r = client.mfa_enroll();
            if (!r) return tl::unexpected(r.error());
            return Out{out::Enroll{std::move(*r)}};
        }
        case Job::MfaConfirm:
        case Job::MfaNewCodes: {
            auto r =
                job == Job::MfaConfirm ? client.mfa_confirm(at(in, 0), at(in, 1)) : client.mfa_new_codes(at(in, 0));
            if (!r) return tl::unexpected(r.error());
            return Out{out::Codes{std::move(*r)}};
        }
        case Job::MfaDisable:
            return finished(client.mfa_disable(at(in, 0)));
        case Job::ChangePassword:
            return finished(client.change_password(
                at(in, 0), in.size() > 1 && !in[1].empty() ? std::optional<std::string_view>(in[1]) : std::nullopt));
        case Job::ChangeEmail:
            return finished(client.change_email(at(in, 0), at(in, 1)));
        case Job::VerifyEmail:
            return state_out(client.verify_email(at(in, 0), at(in, 1)));
        case Job::DeleteAccount:
            return finished(client.delete_account(
                at(in, 0), in.size() > 1 && !in[1].empty() ? std::optional<std::string_view>(in[1]) : std::nullopt));
    }
    // Reached by a job value that has no case above. It comes back as an ordinary error, so the
    // caller still gets a message for the job.
    return tl::unexpected(net::err("invalid_request", "Check what you typed and try again."));
}

// With no client the account is signed in as a test user from the start. Otherwise `state` stays
// empty until poll takes the session check's answer, even for inline calls, where the check itself
// has already run by the time the constructor returns. `start_at` copies `checked_at`, so
// `checked_at` has to be declared before it.
AccountUi::AccountUi(std::shared_ptr<Account> c, bool inline_c)
    : client(std::move(c)), inline_calls(inline_c), checked_at(Clock::now()), start_at(checked_at) {
    if (!client) {
        state = AccountState{net::SignedIn{test_user(), false}};
        return;
    }
    if (inline_calls) {
        channel_->send({Job::CheckSession, run_job(*client, Job::CheckSession, {})});
    } else {
        splash_start = start_at;
        splash = splash::splash_face(true, splash::kind_now());
        launch(Job::CheckSession, {}, false);
        // launch marks its job as busy; undoing that keeps the start-up check in the background,
        // where it does not disable buttons.
        busy.reset();
    }
}

// Leaves `client` empty like the test set-up does, so `no_server` is what tells the two apart and
// has to be tested first wherever both matter, as in launch.
AccountUi::AccountUi(NoServer)
    : no_server(true), state(AccountState{net::SignedOut{}}), checked_at(Clock::now()), start_at(checked_at) {}

double AccountUi::now() const { return std::chrono::duration<double>(Clock::now() - start_at).count(); }

bool AccountUi::signed_in() const { return state && std::holds_alternative<net::SignedIn>(*state); }

// The pointer reaches into `state` and is good only until the state is next replaced, so fetch it
// anew after a poll. It is null while the state is unknown as well as when signed out.
const AccountUser* AccountUi::user() const {
    if (!state) return nullptr;
    const auto* in = std::get_if<net::SignedIn>(&*state);
    return in != nullptr ? &in->user : nullptr;
}

void AccountUi::set_splash(bool short_, std::uint8_t kind) {
    if (splash_start) splash = splash::splash_face(short_, kind);
}

// Ends when the session is known and the animation has had its full length, whichever comes later.
// With a length of 2.0 seconds, an answer after 0.5 seconds still shows the splash until 2.0, and
// one after 3.1 seconds holds it until 3.1.
bool AccountUi::splash_showing() const {
    if (!splash_start) return false;
    const double total = splash ? splash->lengths.total : 2.0;
    return !state || std::chrono::duration<double>(Clock::now() - *splash_start).count() < total;
}

// Stays true for the 900 ms after celebrate although the account is already signed in; otherwise
// the form would vanish before its success animation could be seen.
bool AccountUi::wants_sign_in() const {
    if (no_server) return false;
    return !signed_in() || (celebrate_until && *celebrate_until > Clock::now());
}

// Offline is tested first and asks for a repaint every 60 seconds, the interval at which poll
// checks the session again. A line said with `keep` does not call for the fast rate, since it has
// no end time to watch for.
std::optional<std::chrono::milliseconds> AccountUi::repaint_within() const {
    if (state) {
        if (const auto* in = std::get_if<net::SignedIn>(&*state); in != nullptr && in->offline) {
            return std::chrono::milliseconds(60'000);
        }
    }
    if (!reactions.empty() || (said && !said->keep) || (celebrate_until && *celebrate_until > Clock::now()) ||
        nap_until) {
        return std::chrono::milliseconds(100);
    }
    return std::nullopt;
}

std::vector<Message> AccountUi::poll(bool focused, const std::function<void()>& wake) {
    if (!wake_ && wake) wake_ = wake;
    const bool previous = was_focused;
    was_focused = focused;
    if (client && state) {
        if (const auto* in = std::get_if<net::SignedIn>(&*state)) {
            const auto s = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - checked_at).count();
            // Offline, the session is checked again after 60 seconds. Online it takes 900, or 60
            // when the window has just gained focus: 300 seconds after the last check, returning
            // to the window starts one, while staying in it does not.
            if (in->offline ? s >= 60 : (s >= 900 || (s >= 60 && focused && !previous))) check();
        }
    }
    std::vector<Message> handled;
    while (auto m = channel_->take()) {
        // Cleared before the answer is handled, because a handler may launch the next job and its
        // mark must stand. The comparison keeps a background answer, such as a session check, from
        // clearing the mark of another job.
        if (busy && *busy == m->first) busy.reset();
        if (m->second) {
            succeeded(m->first, *m->second);
        } else {
            failed(m->first, m->second.error());
        }
        // Moved out last, since the handlers above still read it. succeeded works on its own copy
        // of the answer, so the caller receives the messages with their content intact.
        handled.push_back(std::move(*m));
    }
    return handled;
}

void AccountUi::failed(Job job, const AccountError& e) {
    // A failed session check changes nothing: the last known state stays in place and poll asks
    // again when its interval has passed.
    if (job == Job::CheckSession) return;
    if (job == Job::Profile) {
        load_failed = true;
        return;
    }
    // The photo fetched in the background fails without a word. Clearing `photo_asked` lets a
    // later sign-in answer or session check ask again.
    if (job == Job::Photo && photo_quietly) {
        photo_quietly = false;
        photo_asked = false;
        return;
    }
    if (!sign_in_job(job)) {
        error = error_words(e);
        return;
    }
    if (job == Job::VerifyRecovery) recovery_ok = false;
    const bool pending = state && std::holds_alternative<net::MfaPending>(*state);
    // An answer for a form the user has since left is dropped, so its error does not turn up on
    // another view. While a two-step code is pending the view is not compared.
    if (!(last_view && *last_view == view) && !pending) return;
    const Spot password_spot = view == SignInView::Reset ? Spot::NewPassword : Spot::Password;
    Trouble t = trouble::trouble_of(e.code, error_words(e), caps, password_spot);
    const double t_now = now();
    std::visit(Overloaded{
                   [&](trouble::Field& f) {
                       // Counts wrong passwords on the password view and stops at 255 instead of
                       // wrapping round to 0, which would take the hint away again.
                       if (f.spot == Spot::Password && view == SignInView::Password && wrong_passwords < 255) {
                           ++wrong_passwords;
                       }
                       mistake(f.spot, f.words, f.line);
                       // Has to follow mistake, which empties the list of reactions. From the
                       // third wrong password on, the face looks at the hint 1.3 seconds after the
                       // error.
                       if (wrong_passwords >= 3) {
                           hint_at = t_now;
                           reactions.emplace_back(t_now + 1.3, Reaction::LookAtHint);
                       }
                   },
                   [&](trouble::Offline&) {
                       face.act = Act::LookAround;
                       face.eyes_shut = face.peeking = false;
                       face.set_mood(Mood::Puzzled);
                       dots.mode = DotsMode::Offline;
                       dots.slow_since = static_cast<float>(t_now);
                       say("Hmm, where did the internet go? 📡", true);
                       trouble = t;
                   },
                   [&](trouble::TooMany&) {
                       // The first nap lasts 60 seconds. Another refusal before 900 seconds have
                       // passed since the last nap ended doubles it, up to 900: 60, 120, 240, 480,
                       // 900. After a longer quiet spell it starts again at 60.
                       const double length =
                           nap_until && t_now < *nap_until + 900 ? std::min(2 * nap_secs, 900.0) : 60.0;
                       nap_secs = length;
                       nap_until = t_now + length;
                       face.act = Act::Asleep;
                       face.set_mood(Mood::Neutral);
                       dots.mode = DotsMode::Resting;
                       say("Too many tries… taking a nap 😴", false);
                       // say has just set the usual 2.6 seconds; this replaces them, so the two
                       // lines must stay in this order.
                       said->until = t_now + 3.2;
                       trouble = t;
                   },
                   [&](trouble::Server&) {
                       face.act = Act::Dizzy;
                       face.eyes_shut = face.peeking = false;
                       face.set_mood(Mood::Puzzled);
                       dots.mode = DotsMode::Glitch;
                       say("Our server is dizzy — try again in a moment 😵", true);
                       trouble = t;
                   },
                   [&](trouble::Other& o) {
                       error = o.words;
                       face.set_mood(Mood::Puzzled);
                       reactions.emplace_back(t_now + 1.3, Reaction::Sad);
                       trouble = t;
                   },
               },
               t);
}

namespace {

// A call that answered with the account's state: a sign-in celebrates, a confirmed new address is taken in.
void took_state(AccountUi& a, Job job, out::State& s) {
    // The state is inspected before arrived moves it away at the end, so new steps that read
    // `s.state` belong above that call.
    if (std::holds_alternative<net::SignedIn>(s.state) && sign_in_job(job)) a.celebrate();
    if (job == Job::VerifyEmail) {
        a.email_code_sent = false;
        a.page_email.clear();
        a.page_email_password.clear();
        a.page_email_code.clear();
        a.page_notice = "Your email changed.";
        if (const auto* in = std::get_if<net::SignedIn>(&s.state); in && a.profile) {
            // Only the user part is replaced; the rest of the loaded profile stays as it was, with
            // no need to load it again.
            a.profile->user = in->user;
        }
    }
    a.arrived(std::move(s.state));
}

// A new account: the form that confirms its address, or signed in at once.
void took_sign_up(AccountUi& a, out::SignUp& s) {
    if (auto* c = std::get_if<net::Confirm>(&s.outcome)) {
        a.view = SignInView::ConfirmEmail;
        // The address is taken from the reply, so the code form works with the one the account was
        // created under. The resend button's time is set 60 seconds ahead because a code has just
        // been mailed.
        a.email = c->email;
        a.code.clear();
        a.resend_at = AccountUi::Clock::now() + std::chrono::seconds(60);
    } else {
        a.celebrate();
        a.arrived(std::get<net::SignedUp>(s.outcome).state);
    }
}

void took_photo(AccountUi& a, Job job, out::Photo& ph) {
    // Only the download ends the quiet fetch; setting or removing a photo leaves that mark alone,
    // as a download may still be running.
    if (job == Job::Photo) a.photo_quietly = false;
    a.photo_url.clear();
    if (ph.photo) {
        a.photo = std::move(ph.photo->bytes);
    } else {
        a.photo.reset();
    }
}

// Signed out or deleted: nothing of the account stays on the pages.
void forget_account(AccountUi& a) {
    // Every field that holds something of the account has to be reset here, so a new one needs a
    // line too. Clearing `pages_asked` and `photo_asked` is what makes the pages and the photo
    // load again at the next sign-in. The state is set directly, without arrived.
    a.state = AccountState{net::SignedOut{}};
    a.pages_asked = 0;
    a.page_name.clear();
    a.page_code.clear();
    a.page_current.clear();
    a.page_new.clear();
    a.profile.reset();
    a.load_failed = false;
    a.photo_asked = a.photo_quietly = false;
    a.photo.reset();
    a.photo_url.clear();
    a.activity.clear();
    a.page_email.clear();
    a.page_email_password.clear();
    a.page_email_code.clear();
    a.page_delete_password.clear();
    a.page_delete_code.clear();
    a.email_code_sent = false;
    a.confirm_delete = false;
    a.page_notice.reset();
    a.devices.clear();
    a.enrolment.reset();
    a.recovery_codes.clear();
}

// A call that answered with nothing more than its success.
void finished(AccountUi& a, Job job) {
    switch (job) {
        case Job::SendCode:
        case Job::Recover:
            a.code_sent = true;
            a.code.clear();
            a.resend_at = AccountUi::Clock::now() + std::chrono::seconds(60);
            a.notice = fmt::format("We sent a 6-digit code to {}.", trim(a.email));
            break;
        // Resetting a password is two calls behind one button: the accepted code starts the second
        // one here. `recovery_ok` remembers the first, so if the new password is refused,
        // reset_password sends just the password again and not the used code.
        case Job::VerifyRecovery:
            a.recovery_ok = true;
            a.set_password();
            break;
        case Job::SignOut:
        case Job::DeleteAccount:
            forget_account(a);
            break;
        case Job::ChangeEmail:
            a.email_code_sent = true;
            a.page_email_code.clear();
            break;
        case Job::ChangePassword:
            a.page_current.clear();
            a.page_new.clear();
            break;
        case Job::MfaDisable:
            a.page_code.clear();
            a.recovery_codes.clear();
            // The loaded profile is corrected in place, so the page shows two-step sign-in as off
            // without another load.
            if (a.profile) a.profile->mfa = false;
            break;
        default:
            break;
    }
}

}  // namespace

// The held alternative chooses the handler, and the job tells apart those that share one, such as
// Sessions and Activity. The last, generic handler takes any alternative without its own, so a new
// one would go to finished without a compile error.
void AccountUi::succeeded(Job job, Out o) {
    std::visit(Overloaded{
                   [&](out::State& s) { took_state(*this, job, s); },
                   [&](out::SignUp& s) { took_sign_up(*this, s); },
                   [&](out::Profile& p) {
                       profile = std::move(p.profile);
                       load_failed = false;
                   },
                   [&](out::Rows& r) {
                       if (job == Job::Sessions) devices = std::move(r.rows);
                       if (job == Job::Activity) activity = std::move(r.rows);
                   },
                   [&](out::Photo& ph) { took_photo(*this, job, ph); },
                   [&](out::Enroll& e) { enrolment = std::move(e.reply); },
                   [&](out::Codes& c) {
                       recovery_codes = std::move(c.codes);
                       page_code.clear();
                       enrolment.reset();
                       if (job == Job::MfaConfirm && profile) profile->mfa = true;
                   },
                   [&](auto&) { finished(*this, job); },
               },
               o);
}

void AccountUi::arrived(AccountState s) {
    // The notice goes when the kind of state changes. A repeated session check that answers with
    // the same kind leaves it on screen.
    if (!state || kind_of(*state) != kind_of(s)) notice.reset();
    if (const auto* in = std::get_if<net::SignedIn>(&s)) {
        email = in->user.email;
        password.clear();
        code.clear();
        new_password.clear();
        recovery_code.clear();
        recovery_ok = false;
        view = SignInView::Password;
    }
    // Noted before the state is moved from. The move must in turn come before fetch_photo, which
    // looks at `state` to see whether anyone is signed in.
    const bool in = std::holds_alternative<net::SignedIn>(s);
    state = std::move(s);
    if (in) fetch_photo();
}

void AccountUi::fetch_photo() {
    // `photo_asked` limits this to one request per sign-in, since arrived runs again for each
    // session check. A quiet failure clears it, and so does leaving the account.
    if (photo_asked || !client || !signed_in()) return;
    photo_asked = photo_quietly = true;
    // Only the account server's own photo call: an address the profile may name is never fetched.
    const auto was = busy;
    launch(Job::Photo, {}, false);
    // Puts back the mark launch has overwritten, so the download does not disable buttons or hide
    // that another job is running.
    busy = was;
}

void AccountUi::open_page(int page) {
    if (!signed_in()) return;
    if (page == 5) {
        start(Job::Profile, {});
        // Skipped when a picture is there or the quiet fetch is still running. Otherwise the photo
        // is asked for openly: with `photo_quietly` off, a failure is shown as an error. Photo is
        // started after Profile, so `busy` names Photo and clears with its answer.
        if (!photo && !photo_quietly) {
            photo_asked = true;
            photo_quietly = false;
            start(Job::Photo, {});
        }
    } else if (page == 6) {
        start(Job::Profile, {});
        start(Job::Sessions, {});
        start(Job::Activity, {});
    }
}

void AccountUi::tick(double t) {
    std::vector<std::pair<double, Reaction>> due;
    // Due reactions are taken off the list first and then applied in the order they were added.
    // After a long pause between ticks, a Sad due at 1.3 and a Neutral due at 2.8 are both
    // applied, and the face ends up neutral.
    std::erase_if(reactions, [&](const auto& r) {
        if (r.first <= t) {
            due.push_back(r);
            return true;
        }
        return false;
    });
    for (const auto& [when, r] : due) {
        (void)when;
        // The cast needs the reactions up to Sad to have the same numbers as the moods they stand
        // for, so the two enums must be changed together.
        if (r <= Reaction::Sad) {
            face.set_mood(static_cast<Mood>(r));
        } else if (r == Reaction::LookAhead) {
            face.look_target = {0, 0};
        } else {
            face.look_target = {8, 6};
            face.set_mood(Mood::Surprised);
        }
    }
    // Wakes the face when the nap has run out. The trouble is reset first, so this happens once; a
    // sign-in that succeeds during the nap clears the trouble too, and no waking line follows.
    if (trouble && std::holds_alternative<trouble::TooMany>(*trouble) && (!nap_until || t >= *nap_until)) {
        trouble.reset();
        face.act = Act::Idle;
        face.eyes_shut = face.peeking = false;
        face.look_target = {0, 0};
        face.set_mood(Mood::Happy);
        face.hop_at = t;
        dots.mode = DotsMode::Lively;
        said = Said{"I’m awake! Try again 🙂", t, t + 2.6, false};
    }
    // Lines said with `keep` do not run out; they leave through calm or when something else is
    // said.
    if (said && !said->keep && t >= said->until) said.reset();
}

void AccountUi::say(std::string text, bool keep) {
    const double t = now();
    said = Said{std::move(text), t, t + 2.6, keep};
}

// Called before each sign-in call to clear the last failure. A nap is left in place, with its face
// and its dots, because it ends by time in tick; only the marked field is cleared in that case.
void AccountUi::calm() {
    if (!(trouble && std::holds_alternative<trouble::TooMany>(*trouble))) {
        trouble.reset();
        face.act = Act::Idle;
        face.eyes_shut = face.peeking = false;
        face.look_target = {0, 0};
        dots.mode = DotsMode::Lively;
        if (said && said->keep) said.reset();
    }
    mistake_shown.reset();
}

void AccountUi::mistake(Spot spot, std::string text, std::string_view line) {
    const double t = now();
    mistake_shown = std::pair{spot, std::move(text)};
    mistake_at = card_shake_at = t;
    // Drops what an earlier mistake had scheduled, so an old Neutral cannot cut the new expression
    // short.
    reactions.clear();
    face.eyes_shut = face.peeking = false;
    face.act = Act::Idle;
    face.shake_at = t;
    face.sweat_at = t + 0.25;
    face.look_target = spot == Spot::Email ? std::pair{6.0f, -1.0f} : std::pair{6.0f, 4.0f};
    face.set_mood(Mood::Puzzled);
    // The red ripple starts where the mistake is: the field, else the main button.
    const auto field = std::find_if(spots.begin(), spots.end(), [&](const auto& s) { return s.first == spot; });
    dots.error_at = static_cast<float>(t);
    // The position falls back from the field to the main button, and to (0, 0) when neither has
    // been recorded.
    dots.error_from = field != spots.end() ? field->second : button_at.value_or(std::pair{0.0f, 0.0f});
    reactions.emplace_back(t + 1.3, Reaction::Sad);
    reactions.emplace_back(t + 2.8, Reaction::Neutral);
    reactions.emplace_back(t + 2.8, Reaction::LookAhead);
    say(std::string(line), false);
}

void AccountUi::typed_in(Spot spot) {
    if (mistake_shown && mistake_shown->first == spot) {
        mistake_shown.reset();
        // Typing in the marked field cancels the moods still to come, but the look at the password
        // hint survives, as it is still useful while the user types.
        std::erase_if(reactions, [](const auto& r) { return r.second != Reaction::LookAtHint; });
    }
}

void AccountUi::celebrate() {
    const double t = now();
    // Kept as a clock time because wants_sign_in and repaint_within compare it with the clock,
    // while the animation times below are seconds from now().
    celebrate_until = Clock::now() + std::chrono::milliseconds(900);
    reactions.clear();
    wrong_passwords = 0;
    trouble.reset();
    mistake_shown.reset();
    face.look_target = {0, 0};
    face.eyes_shut = face.peeking = false;
    face.act = Act::Idle;
    face.set_mood(Mood::Happy);
    face.hop_at = t;
    dots.mode = DotsMode::Lively;
    dots.success_at = static_cast<float>(t);
    dots.success_from = button_at.value_or(std::pair{0.0f, 0.0f});
    say("Welcome back! 🎉", false);
}

// Goes through the job's own method instead of replaying stored inputs, so whatever has been
// corrected in the fields since is used and the address is checked again. Without an earlier
// sign-in call there is nothing to repeat.
void AccountUi::try_again() {
    if (!last_view) return;
    switch (last_job) {
        case Job::SignIn:
            sign_in();
            break;
        case Job::SignUp:
            sign_up();
            break;
        case Job::SendCode:
            send_code();
            break;
        case Job::VerifyCode:
            verify_code();
            break;
        case Job::Recover:
            recover();
            break;
        case Job::VerifyRecovery:
            verify_recovery();
            break;
        case Job::SetPassword:
            set_password();
            break;
        case Job::Mfa:
            mfa();
            break;
        case Job::MfaRecovery:
            mfa_recovery();
            break;
        default:
            break;
    }
}

void AccountUi::check() {
    // Set when the check starts, not when it answers; otherwise poll would start another one on
    // each call while the first is still running.
    checked_at = Clock::now();
    const auto was = busy;
    launch(Job::CheckSession, {}, false);
    busy = was;
}

// Turns away an address that looks wrong before any call is made and marks the field as a server
// error would, so callers simply stop on false.
bool AccountUi::email_ok() {
    if (!trouble::email_looks_wrong(email)) return true;
    mistake(Spot::Email, "Enter your email like name@example.com", "Hmm, an email needs an @ 🙂");
    return false;
}

void AccountUi::sign_in() {
    // The address is trimmed but the password goes as typed, since blanks can be part of it.
    if (email_ok()) launch(Job::SignIn, {trim(email), password}, true);
}
void AccountUi::sign_up() {
    if (email_ok()) launch(Job::SignUp, {trim(email), password, trim(name)}, true);
}
void AccountUi::send_code() {
    if (email_ok()) launch(Job::SendCode, {trim(email)}, true);
}
void AccountUi::verify_code() { launch(Job::VerifyCode, {trim(email), trim(code)}, true); }
void AccountUi::recover() {
    if (email_ok()) launch(Job::Recover, {trim(email)}, true);
}
void AccountUi::verify_recovery() { launch(Job::VerifyRecovery, {trim(email), trim(code)}, true); }
void AccountUi::set_password() { launch(Job::SetPassword, {new_password}, true); }
void AccountUi::reset_password() {
    if (recovery_ok) {
        set_password();
    } else {
        verify_recovery();
    }
}
void AccountUi::mfa() { launch(Job::Mfa, {trim(code)}, true); }
void AccountUi::mfa_recovery() { launch(Job::MfaRecovery, {trim(recovery_code)}, true); }
void AccountUi::sign_out() { launch(Job::SignOut, {}, false); }

void AccountUi::start(Job job, std::vector<std::string> inputs) { launch(job, std::move(inputs), false); }

void AccountUi::launch(Job job, std::vector<std::string> inputs, bool from_sign_in) {
    // Comes before the client test, because without a server there is no client either and the
    // test answer would be sent instead.
    if (no_server) {
        error = std::string(net::NO_SERVER_WORDS);
        return;
    }
    if (!client) {
        // The made-up answer takes the same way through the channel and poll as a real one. `busy`
        // is not set on this path.
        channel_->send({job, Out(test_answer(job, state))});
        return;
    }
    busy = job;
    error.reset();
    if (from_sign_in) {
        // failed compares the view noted here with the current one, and try_again repeats the job.
        // Page jobs leave both untouched.
        last_job = job;
        last_view = view;
        calm();
    }
    if (inline_calls) {
        channel_->send({job, run_job(*client, job, inputs)});
        return;
    }
    // The worker owns copies of everything it uses; a message nobody takes any more is simply dropped.
    std::thread([job, inputs = std::move(inputs), c = client, sink = std::weak_ptr<Channel>(channel_), wake = wake_] {
        // Each launch has its own thread, so several jobs can use the same client at once, as the
        // three started for page 6 do.
        Result r = run_job(*c, job, inputs);
        // The weak pointer does not keep the channel alive, so locking it fails once its owner is
        // gone. The message is queued before `wake` is called, so the poll it prompts finds it;
        // `wake` runs on this worker thread and must allow for that.
        if (const auto ch = sink.lock()) ch->send({job, std::move(r)});
        if (wake) wake();
    }).detach();
}

}  // namespace kavro_editor::account
