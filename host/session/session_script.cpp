#include "session/session_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

#include "core/host_app.h"
#include "core/nearest_word.h"

namespace tessaphon_host::session {
namespace {

// The keys the component stores; a typo here would otherwise be saved and silently ignored.
constexpr known_setting setting_list[] = {
    {"write_txt", false},
    {"write_onstop", false},
    {"write_onstoptrack", false},
    {"file_format", false},
    {"append_text", false},
    {"write_timer", false},
    {"timer_setting", false},
    {"write_onpause", false},
    {"write_onunpause", false},
    {"write_on_string_change", false},
    {"on_init", false},
    {"on_quit", false},
    {"on_pre", false},
    {"show_error", false},
    {"smart_timer", false},
    {"plugin_on", false},
    {"on_vol_chg", false},
    {"on_flow_change", false},
    {"on_sac_change", false},
    {"use_titleformat", false},
    {"file_name", true},
    {"format_string_new", true},
    {"stopped_string", true},
    {"app_sep", true},
    {"quit_string", true},
    {"last_file_written", true},
    {"replace_in_one_step", false},
    {"cover_on", false},
    {"cover_file", true},
    {"cover_names", true},
    {"cover_placeholder", true},
};

// One extra output's settings; each key is "output<N>_" and the name, for N from 2 to 9.
constexpr known_setting output_setting_list[] = {
    {"on", false},
    {"file_name", true},
    {"file_format", false},
    {"append_text", false},
    {"app_sep", true},
    {"replace_in_one_step", false},
    {"format_string_new", true},
    {"stopped_string", true},
    {"use_titleformat", false},
    {"quit_string", true},
    {"last_file_written", true},
};

// Stored values the component does not keep as written: its preferences page repairs them when it
// opens. A session may want one on purpose, so they are warned about, not refused.
constexpr value_range range_list[] = {
    {"file_format", 0, 3,
     "is not an encoding (0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-8 without a mark): the component writes no text with it, "
     "and its "
     "preferences page sets it back to 0"},
    {"append_text", 0, 1,
     "is not a write mode (0 overwrite, 1 append): the component appends with it, and its preferences page "
     "sets it back to 0"},
    {"write_timer", 100, 999999999,
     "is outside the timer's bounds of 100 to 999999999 ms: the component does not keep it as written, and "
     "its preferences page sets it back to 1000"},
};

// The playback orders the player knows; anything else would only fail once the session is running.
constexpr const char* playback_orders[] = {flow_default, flow_repeat_playlist, flow_repeat_track, flow_random,
                                           flow_shuffle};

// Lowest volume the steps accept, in hundredths of a dB: the host's silence.
constexpr std::int64_t lowest_volume = -10000;

struct token {
    std::string text;
    bool quoted = false;
};

// Thrown inside the parser only, caught in parse_script: the message, and the line it is about when
// that is not the first line of the step.
struct line_error {
    std::string message;
    int line = 0;
};

// The output number a mistyped key seems to mean, for the names suggested: its first digit from 2
// to 9, else 2.
int output_hint(std::string_view key)
{
    for (char c : key)
        if (c >= '0' + first_extra_output && c <= '0' + last_extra_output)
            return c - '0';
    return first_extra_output;
}

std::string quote(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

// " (did you mean 'play'?)" when one of `names` is near `word`, else nothing.
std::string suggestion(std::string_view word, const std::vector<std::string_view>& names)
{
    std::string meant = nearest_word(word, names);
    return meant.empty() ? std::string() : " (did you mean " + quote(meant) + "?)";
}

char escaped(char c)
{
    switch (c) {
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case '"':
        return '"';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// One step or setting: usually one line of the file, more when a line ends in a lone backslash or a
// quoted text goes on past a backslash at the end of a line.
struct logical_line {
    int first_line = 0;
    std::string source; // its first line, trimmed, without comment or continuation
    std::vector<token> tokens;
};

// Cuts the file into logical lines of words and quoted texts.
class lexer {
public:
    explicit lexer(std::string_view text) : text_(text) {}

    bool next(logical_line& out)
    {
        if (done_)
            return false;
        out = logical_line{};
        out.first_line = ++line_;
        const std::size_t begin = pos_;
        std::size_t first_end = std::string_view::npos;
        auto end_first = [&](std::size_t at) {
            if (first_end == std::string_view::npos)
                first_end = at;
        };
        while (true) {
            while (pos_ < text_.size() && is_blank(text_[pos_]))
                ++pos_;
            if (pos_ >= text_.size()) {
                done_ = true;
                end_first(pos_);
                break;
            }
            if (line_end_length(pos_) > 0) {
                end_first(pos_);
                pos_ += line_end_length(pos_);
                break;
            }
            if (text_[pos_] == '#') {
                end_first(pos_);
                while (pos_ < text_.size() && line_end_length(pos_) == 0)
                    ++pos_;
                continue;
            }
            if (std::size_t n = continuation_length(pos_)) {
                end_first(pos_);
                pos_ += n;
                ++line_;
                continue;
            }
            if (text_[pos_] == '"')
                out.tokens.push_back(quoted(end_first));
            else
                out.tokens.push_back(bare());
        }
        std::string_view first = text_.substr(begin, first_end - begin);
        std::size_t b = first.find_first_not_of(" \t\r");
        std::size_t e = first.find_last_not_of(" \t\r");
        if (b != std::string_view::npos)
            out.source = std::string(first.substr(b, e - b + 1));
        return true;
    }

    // After a mistake inside a line: on with the next one.
    void skip_line()
    {
        while (pos_ < text_.size() && line_end_length(pos_) == 0)
            ++pos_;
        pos_ += line_end_length(pos_);
    }

private:
    // A lone CR counts as a blank; CR LF and LF end a line.
    static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    std::size_t line_end_length(std::size_t at) const
    {
        if (at < text_.size() && text_[at] == '\n')
            return 1;
        if (at + 1 < text_.size() && text_[at] == '\r' && text_[at + 1] == '\n')
            return 2;
        return 0;
    }

    // A lone \ as the last thing on a line: the step goes on with the next line.
    std::size_t continuation_length(std::size_t at) const
    {
        if (text_[at] != '\\')
            return 0;
        std::size_t i = at + 1;
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t'))
            ++i;
        std::size_t n = line_end_length(i);
        return n > 0 ? i + n - at : 0;
    }

    bool at_token_end() const
    {
        return pos_ >= text_.size() || is_blank(text_[pos_]) || text_[pos_] == '#' || line_end_length(pos_) > 0;
    }

    template <typename end_first_line> token quoted(end_first_line& end_first)
    {
        token t;
        t.quoted = true;
        const int opened = line_;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size() || line_end_length(pos_) > 0)
                throw line_error{"unterminated quoted text (end a line with \\ to go on)", opened};
            char c = text_[pos_++];
            if (c == '"')
                break;
            if (c != '\\') {
                t.text += c;
                continue;
            }
            if (std::size_t n = line_end_length(pos_)) {
                // Continued on the next line; its indentation is layout, not text.
                end_first(pos_ - 1);
                pos_ += n;
                ++line_;
                while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
                    ++pos_;
                continue;
            }
            char e = pos_ < text_.size() ? escaped(text_[pos_]) : 0;
            if (!e)
                throw line_error{"unknown escape '\\" + std::string(text_.substr(pos_, 1)) +
                                     "' (use \\r \\n \\t \\\" \\\\, or \\ at the end of a line)",
                                 line_};
            t.text += e;
            ++pos_;
        }
        if (!at_token_end())
            throw line_error{"missing space after quoted text", line_};
        return t;
    }

    token bare()
    {
        token t;
        while (!at_token_end() || (pos_ < text_.size() && text_[pos_] == '#')) {
            if (text_[pos_] == '"')
                throw line_error{"stray quote in " + quote(t.text + '"'), line_};
            t.text += text_[pos_++];
        }
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
    bool done_ = false;
};

bool is_plain_number(std::string_view s, bool allow_fraction)
{
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            digits = true;
        else if (s[i] == '.' && allow_fraction && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// Reads the tokens of one line in order, with messages that say what was expected.
class line_reader {
public:
    explicit line_reader(std::vector<token> tokens) : tokens_(std::move(tokens)) {}

    const std::string& keyword() const { return tokens_[0].text; }
    bool at_end() const { return next_ >= tokens_.size(); }
    const token& peek() const { return tokens_[next_]; }
    std::size_t left() const { return tokens_.size() - next_; }

    const token& take(std::string_view what)
    {
        if (at_end())
            throw line_error{quote(keyword()) + " needs " + std::string(what)};
        return tokens_[next_++];
    }

    std::string text(std::string_view what) { return take(what).text; }

    std::string quoted_text(std::string_view what)
    {
        const token& t = take(what);
        if (!t.quoted)
            throw line_error{quote(keyword()) + " needs " + std::string(what) + " in quotes, got " + quote(t.text)};
        return t.text;
    }

    std::int64_t whole(std::string_view what, std::int64_t low, std::int64_t high)
    {
        const token& t = take(what);
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
        if (t.quoted || !is_plain_number(t.text, false) || ec != std::errc() || end != t.text.data() + t.text.size())
            throw line_error{quote(keyword()) + " needs " + std::string(what) + " as a whole number, got " +
                             quote(t.text)};
        if (value < low || value > high)
            throw line_error{std::string(what) + " must be from " + std::to_string(low) + " to " +
                             std::to_string(high) + ", got " + t.text};
        return value;
    }

    double decimal(std::string_view what, double low, double high)
    {
        const token& t = take(what);
        double value = 0;
        auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
        if (t.quoted || !is_plain_number(t.text, true) || ec != std::errc() || end != t.text.data() + t.text.size())
            throw line_error{quote(keyword()) + " needs " + std::string(what) + " as a number, got " + quote(t.text)};
        if (!(value >= low && value <= high))
            throw line_error{std::string(what) + " must be from " + format_decimal(low) + " to " +
                             format_decimal(high) + ", got " + t.text};
        return value;
    }

    void finish()
    {
        if (!at_end())
            throw line_error{"unexpected " + quote(peek().text) + " after " + quote(keyword())};
    }

private:
    static std::string format_decimal(double v)
    {
        std::string s = std::to_string(v);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
            bool point = s.back() == '.';
            s.pop_back();
            if (point)
                break;
        }
        return s;
    }

    std::vector<token> tokens_;
    std::size_t next_ = 1;
};

enum class phase { setup, running, finished };

class parser {
public:
    void parse_line(logical_line& line)
    {
        if (line.tokens.empty())
            return;
        if (line.tokens[0].quoted)
            throw line_error{"a line starts with a step or a setting, not with quoted text"};
        line_ = line.first_line;
        source_ = std::move(line.source);
        line_reader in(std::move(line.tokens));
        dispatch(in);
        in.finish();
    }

    std::vector<std::string> warnings(std::string_view label) const
    {
        std::vector<std::string> out;
        for (const auto& [line, text] : warnings_)
            out.push_back(std::string(label) + ":" + std::to_string(line) + ": warning: " + text);
        return out;
    }

    script finish()
    {
        if (phase_ == phase::setup)
            add(step_kind::start, 0, "start");
        if (phase_ != phase::finished)
            add(step_kind::quit, 0, "quit");
        return std::move(result_);
    }

private:
    struct step_rule {
        std::string_view keyword;
        void (parser::*handler)(line_reader&);
    };
    static const step_rule rules[];

    void dispatch(line_reader& in);

    step& add(step_kind kind, int line, std::string source)
    {
        step s;
        s.line = line;
        s.source = std::move(source);
        s.kind = kind;
        result_.steps.push_back(std::move(s));
        return result_.steps.back();
    }
    step& add(step_kind kind) { return add(kind, line_, source_); }

    void need_setup(const line_reader& in)
    {
        if (phase_ != phase::setup)
            throw line_error{quote(in.keyword()) + " must come before 'start'"};
    }

    // Player steps run between start and quit; after quit only looking is left.
    void need_running(const line_reader& in)
    {
        if (phase_ == phase::finished)
            throw line_error{quote(in.keyword()) + " after 'quit': only 'show' and expectations may follow"};
        need_started(in);
    }

    // The first step that needs the component running starts it when no 'start' was written.
    void need_started(const line_reader&)
    {
        if (phase_ != phase::setup)
            return;
        add(step_kind::start, line_, "start (implied)");
        phase_ = phase::running;
    }

    std::int64_t track_number(line_reader& in)
    {
        if (result_.tracks.empty())
            throw line_error{quote(in.keyword()) + " needs a track: add a 'track' line before 'start'"};
        return in.whole("a track number", 1, static_cast<std::int64_t>(result_.tracks.size()));
    }

    void on_set(line_reader& in)
    {
        need_setup(in);
        setting_line s;
        s.line = line_;
        s.key = in.text("a setting name and a value");
        if (!is_known_setting(s.key, &s.is_text)) {
            std::vector<std::string_view> keys;
            for (const known_setting& k : setting_list)
                keys.push_back(k.key);
            std::vector<std::string> output_keys;
            for (const known_setting& k : output_setting_list)
                output_keys.push_back("output" + std::to_string(output_hint(s.key)) + "_" + std::string(k.key));
            for (const std::string& k : output_keys)
                keys.push_back(k);
            throw line_error{"unknown setting " + quote(s.key) + suggestion(s.key, keys)};
        }
        if (s.is_text)
            s.text = in.text("a value");
        else
            s.number = static_cast<std::int32_t>(in.whole("a value", std::numeric_limits<std::int32_t>::min(),
                                                          std::numeric_limits<std::int32_t>::max()));
        if (!s.is_text)
            check_range(s);
        result_.settings.push_back(std::move(s));
    }

    void check_range(const setting_line& s)
    {
        // An extra output's encoding and write mode are held to the main file's ranges.
        std::string_view name = s.key;
        if (extra_output_of(s.key, &name) == 0)
            name = s.key;
        for (const value_range& r : range_list)
            if (r.key == name && (s.number < r.low || s.number > r.high))
                warnings_.push_back(
                    {s.line, s.key + " " + std::to_string(s.number) + " " + std::string(r.consequence)});
    }

    void on_track(line_reader& in)
    {
        need_setup(in);
        track_line t;
        t.line = line_;
        t.path = in.quoted_text("a path");
        if (t.path.empty())
            throw line_error{"the track's path is empty"};
        while (!in.at_end()) {
            std::string field = in.take("a field").text;
            if (field == "length")
                t.length_seconds = in.decimal("a length in seconds", 0, 1e9);
            else if (field == "artist" || field == "title" || field == "album")
                t.tags.emplace_back(field, in.text("a value for " + quote(field)));
            else if (field == "tag") {
                std::string name = in.text("a tag name and a value");
                if (name.empty())
                    throw line_error{"the tag's name is empty"};
                t.tags.emplace_back(std::move(name), in.text("a value for the tag"));
            } else
                throw line_error{"unknown track field " + quote(field) + " (length, artist, title, album, tag)"};
        }
        result_.tracks.push_back(std::move(t));
    }

    void on_start(line_reader& in)
    {
        if (phase_ != phase::setup)
            throw line_error{"'start' given twice"};
        add(step_kind::start);
        phase_ = phase::running;
        (void)in;
    }

    void on_quit(line_reader& in)
    {
        need_running(in);
        add(step_kind::quit);
        phase_ = phase::finished;
    }

    void on_play(line_reader& in)
    {
        need_running(in);
        std::int64_t n = 0;
        if (!in.at_end())
            n = track_number(in);
        else if (result_.tracks.empty())
            throw line_error{"'play' needs a track: add a 'track' line before 'start'"};
        add(step_kind::play).number = n;
    }

    void simple(line_reader& in, step_kind kind)
    {
        need_running(in);
        add(kind);
    }
    void on_pause(line_reader& in) { simple(in, step_kind::pause); }
    void on_unpause(line_reader& in) { simple(in, step_kind::unpause); }
    void on_next(line_reader& in) { simple(in, step_kind::next); }
    void on_stop(line_reader& in) { simple(in, step_kind::stop); }

    void on_seek(line_reader& in)
    {
        need_running(in);
        double s = in.decimal("a position in seconds", 0, 1e9);
        add(step_kind::seek).seconds = s;
    }

    void on_volume(line_reader& in)
    {
        need_running(in);
        std::int64_t hundredths = 0;
        if (!in.at_end() && !in.peek().quoted && in.peek().text == "raw") {
            in.take("raw");
            hundredths = in.whole("a raw volume", lowest_volume, 0);
        } else {
            hundredths = std::llround(in.decimal("a volume in dB", lowest_volume / 100.0, 0) * 100);
        }
        add(step_kind::volume).number = hundredths;
    }

    // Host settings may be set up front as well as changed while playing.
    void on_flow(line_reader& in)
    {
        if (phase_ == phase::finished)
            need_running(in);
        std::string order = in.text("a playback order, e.g. \"Random\"");
        if (std::find(std::begin(playback_orders), std::end(playback_orders), order) == std::end(playback_orders)) {
            std::string known;
            for (const char* o : playback_orders)
                known += (known.empty() ? "\"" : ", \"") + std::string(o) + "\"";
            throw line_error{"unknown playback order " + quote(order) + " (" + known + ")"};
        }
        add(step_kind::flow).text = std::move(order);
    }

    void on_stop_after_current(line_reader& in)
    {
        if (phase_ == phase::finished)
            need_running(in);
        std::int64_t on =
            in.whole("0 or 1", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        if (on != 0 && on != 1)
            throw line_error{"'stop-after-current' takes 0 or 1, got " + std::to_string(on)};
        add(step_kind::stop_after_current).number = on;
    }

    void on_edit_tag(line_reader& in)
    {
        need_running(in);
        std::int64_t n = track_number(in);
        std::string name = in.text("a tag name and a value");
        if (name.empty())
            throw line_error{"the tag's name is empty"};
        std::string value = in.text("a value for the tag");
        step& s = add(step_kind::edit_tag);
        s.number = n;
        s.text = std::move(name);
        s.value = std::move(value);
    }

    void on_wait(line_reader& in)
    {
        need_running(in);
        std::int64_t ms = in.whole("milliseconds", 0, std::numeric_limits<std::int32_t>::max());
        add(step_kind::wait).number = ms;
    }

    void on_menu(line_reader& in)
    {
        need_running(in);
        std::string path = in.text("a command path, e.g. \"Scribbet/Write text file now\"");
        add(step_kind::menu).text = std::move(path);
    }

    // The output a step is about: a number first (1 the main file, 2 to 9 an extra output), else
    // `none`. Only with `more` words after it, so that `expect-file 5` still expects the text 5.
    int output_number(line_reader& in, int none, std::size_t more)
    {
        if (in.left() < 1 + more || in.peek().quoted || !is_plain_number(in.peek().text, false))
            return none;
        return static_cast<int>(in.whole("an output number", 1, last_extra_output));
    }

    void on_show(line_reader& in)
    {
        need_started(in);
        int output = output_number(in, 0, 0);
        add(step_kind::show).output = output;
    }

    void on_expect_file(line_reader& in)
    {
        need_started(in);
        int output = output_number(in, 1, 1);
        const token& first = in.take("the expected text");
        if (!first.quoted && first.text == "contains") {
            std::string piece = in.text("the text to look for");
            step& s = add(step_kind::expect_file_contains);
            s.text = std::move(piece);
            s.output = output;
        } else {
            std::string whole = first.text;
            step& s = add(step_kind::expect_file);
            s.text = std::move(whole);
            s.output = output;
        }
    }

    void on_expect_no_file(line_reader& in)
    {
        need_started(in);
        int output = output_number(in, 1, 0);
        add(step_kind::expect_no_file).output = output;
    }

    void on_expect_console(line_reader& in)
    {
        need_started(in);
        std::string piece = in.text("the text to look for");
        add(step_kind::expect_console).text = std::move(piece);
    }

    script result_;
    std::vector<std::pair<int, std::string>> warnings_; // line, what
    phase phase_ = phase::setup;
    int line_ = 0;
    std::string source_;
};

const parser::step_rule parser::rules[] = {
    {"set", &parser::on_set},
    {"track", &parser::on_track},
    {"start", &parser::on_start},
    {"play", &parser::on_play},
    {"pause", &parser::on_pause},
    {"unpause", &parser::on_unpause},
    {"next", &parser::on_next},
    {"stop", &parser::on_stop},
    {"seek", &parser::on_seek},
    {"volume", &parser::on_volume},
    {"flow", &parser::on_flow},
    {"stop-after-current", &parser::on_stop_after_current},
    {"edit-tag", &parser::on_edit_tag},
    {"wait", &parser::on_wait},
    {"menu", &parser::on_menu},
    {"show", &parser::on_show},
    {"expect-file", &parser::on_expect_file},
    {"expect-no-file", &parser::on_expect_no_file},
    {"expect-console", &parser::on_expect_console},
    {"quit", &parser::on_quit},
};

void parser::dispatch(line_reader& in)
{
    for (const step_rule& rule : rules) {
        if (in.keyword() == rule.keyword) {
            (this->*rule.handler)(in);
            return;
        }
    }
    std::vector<std::string_view> keywords;
    for (const step_rule& rule : rules)
        keywords.push_back(rule.keyword);
    throw line_error{"unknown step " + quote(in.keyword()) + suggestion(in.keyword(), keywords)};
}

} // namespace

int extra_output_of(std::string_view key, std::string_view* name)
{
    constexpr std::string_view prefix = "output";
    if (key.size() < prefix.size() + 2 || key.substr(0, prefix.size()) != prefix || key[prefix.size() + 1] != '_')
        return 0;
    int number = key[prefix.size()] - '0';
    if (number < first_extra_output || number > last_extra_output)
        return 0;
    if (name != nullptr)
        *name = key.substr(prefix.size() + 2);
    return number;
}

bool is_known_setting(std::string_view key, bool* is_text)
{
    std::string_view name;
    const bool of_output = extra_output_of(key, &name) != 0;
    for (const known_setting& s :
         of_output ? std::vector<known_setting>(std::begin(output_setting_list), std::end(output_setting_list))
                   : known_settings()) {
        if (s.key == (of_output ? name : key)) {
            if (is_text)
                *is_text = s.is_text;
            return true;
        }
    }
    return false;
}

std::vector<known_setting> extra_output_settings()
{
    return {std::begin(output_setting_list), std::end(output_setting_list)};
}

std::vector<known_setting> known_settings()
{
    return {std::begin(setting_list), std::end(setting_list)};
}

std::vector<value_range> repaired_ranges()
{
    return {std::begin(range_list), std::end(range_list)};
}

parse_result parse_script(std::string_view text, std::string_view label)
{
    parse_result result;
    // A file saved as UTF-16 would otherwise read as words of letters and zero bytes.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
        text.find('\0') != std::string_view::npos) {
        bool marked = text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF";
        result.error = std::string(label) + ":1: " +
                       (marked ? "the file is in UTF-16 (it begins with a UTF-16 byte order mark)"
                               : "the file holds zero bytes, so it is not UTF-8 text (UTF-16 without a mark?)") +
                       ": a session file is read as UTF-8; save it as UTF-8";
        return result;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    parser p;
    lexer lines(text);
    logical_line line;
    int mistakes = 0;
    auto report = [&](const line_error& e, int line_number) {
        if (++mistakes > max_reported_mistakes)
            return;
        if (!result.error.empty())
            result.error += '\n';
        result.error += std::string(label) + ":" + std::to_string(e.line > 0 ? e.line : line_number) + ": " + e.message;
    };
    // Every line is checked, so one run of the parser shows every mistake of the file.
    for (;;) {
        try {
            if (!lines.next(line))
                break;
        } catch (const line_error& e) {
            report(e, 0);
            lines.skip_line();
            continue;
        }
        try {
            p.parse_line(line);
        } catch (const line_error& e) {
            report(e, line.first_line);
        }
    }
    if (mistakes > max_reported_mistakes)
        result.error += "\n" + std::string(label) + ": " + std::to_string(mistakes - max_reported_mistakes) +
                        " more mistakes not shown";
    if (mistakes > 0)
        return result;
    result.value = p.finish();
    result.warnings = p.warnings(label);
    result.ok = true;
    return result;
}

} // namespace tessaphon_host::session
