#include "titleformat/functions.h"
#include "titleformat/script_tree.h"
#include "titleformat/titleformat.h"

namespace tessaphon_host::titleformat::detail {
namespace {

// Where a run of pieces sits decides which characters end it.
enum class context { top, section, argument };
enum class ending { end_of_script, section_closed, call_closed, next_argument };

bool is_line_break(char c)
{
    return c == '\r' || c == '\n';
}

bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class parser {
public:
    explicit parser(std::string_view script) : s_(script) {}

    parsed_script run()
    {
        parsed_script result;
        result.root.type = node::kind::sequence;
        parse_pieces(result.root.children, context::top, 0);
        result.had_errors = errors_;
        result.first_error = first_error_;
        result.first_error_marker = first_error_marker_;
        return result;
    }

private:
    ending parse_pieces(std::vector<node>& out, context where, int depth)
    {
        std::string text;
        std::size_t open_parens = 0;
        auto flush = [&] {
            if (!text.empty())
                out.push_back(node{node::kind::text, std::move(text), nullptr, {}});
            text.clear();
        };
        for (;;) {
            if (at_line_start() && s_.substr(pos_, 2) == "//") {
                skip_comment();
                continue;
            }
            if (pos_ >= s_.size()) {
                flush();
                return ending::end_of_script;
            }
            char c = s_[pos_];
            switch (c) {
            case '\r':
            case '\n':
                ++pos_;
                break;
            case '\'': {
                std::size_t at = pos_;
                if (!parse_quote(text)) {
                    flush();
                    out.push_back(marker(syntax_error_marker, at));
                }
                break;
            }
            case '%':
                parse_field(out, text, flush);
                break;
            case '[':
                flush();
                out.push_back(parse_section(depth));
                break;
            case '$':
                if (s_.substr(pos_, 2) == "$$") { // a literal $, as %% and '' are
                    text += c;
                    pos_ += 2;
                    break;
                }
                flush();
                out.push_back(parse_call(depth));
                break;
            case '(': // plain text, paired with the next ')' outside an argument list
                if (where != context::argument)
                    ++open_parens;
                text += c;
                ++pos_;
                break;
            case ')':
                if (where != context::argument && open_parens > 0) {
                    --open_parens;
                    text += c;
                    ++pos_;
                    break;
                }
                [[fallthrough]];
            case ']':
            case ',': {
                ending e = c == ']' ? ending::section_closed : c == ')' ? ending::call_closed : ending::next_argument;
                if (closes(e, where)) {
                    ++pos_;
                    flush();
                    return e;
                }
                if (c == ',') { // a comma in running text is just a comma
                    text += c;
                    ++pos_;
                    break;
                }
                flush();
                out.push_back(marker(syntax_error_marker, pos_++));
                break;
            }
            default:
                text += c;
                ++pos_;
                break;
            }
        }
    }

    static bool closes(ending e, context where)
    {
        if (e == ending::section_closed)
            return where == context::section;
        return where == context::argument;
    }

    bool at_line_start() const { return pos_ == 0 || is_line_break(s_[pos_ - 1]); }

    // Drops the comment line with its line break (CR LF, LF or CR).
    void skip_comment()
    {
        while (pos_ < s_.size() && !is_line_break(s_[pos_]))
            ++pos_;
        if (s_.substr(pos_, 2) == "\r\n")
            pos_ += 2;
        else if (pos_ < s_.size())
            ++pos_;
    }

    // '' is one apostrophe, inside a quote or out; false when the quote never closes.
    bool parse_quote(std::string& text)
    {
        if (s_.substr(pos_, 2) == "''") {
            text += '\'';
            pos_ += 2;
            return true;
        }
        ++pos_;
        for (;;) {
            std::size_t close = s_.find('\'', pos_);
            if (close == std::string_view::npos) {
                pos_ = s_.size();
                return false;
            }
            append_without_line_breaks(text, s_.substr(pos_, close - pos_));
            pos_ = close + 1;
            if (pos_ < s_.size() && s_[pos_] == '\'') {
                text += '\'';
                ++pos_;
                continue;
            }
            return true;
        }
    }

    template <typename Flush> void parse_field(std::vector<node>& out, std::string& text, Flush& flush)
    {
        std::size_t close = s_.find('%', pos_ + 1);
        if (close == std::string_view::npos) {
            std::size_t at = pos_;
            pos_ = s_.size();
            flush();
            out.push_back(marker(syntax_error_marker, at));
            return;
        }
        std::string_view name = s_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close + 1;
        if (name.empty()) {
            text += '%';
            return;
        }
        flush();
        out.push_back(node{node::kind::field, std::string(name), nullptr, {}});
    }

    node parse_section(int depth)
    {
        if (depth >= max_nesting)
            return skip_too_deep();
        std::size_t at = pos_++;
        node section{node::kind::section, {}, nullptr, {}};
        if (parse_pieces(section.children, context::section, depth + 1) == ending::end_of_script)
            return marker(syntax_error_marker, at);
        return section;
    }

    node parse_call(int depth)
    {
        std::size_t at = pos_;
        std::size_t name_start = ++pos_;
        while (pos_ < s_.size() && is_name_char(s_[pos_]))
            ++pos_;
        std::string_view name = s_.substr(name_start, pos_ - name_start);
        if (name.empty() || pos_ >= s_.size() || s_[pos_] != '(')
            return marker(syntax_error_marker, at);
        if (depth >= max_nesting)
            return skip_too_deep();
        ++pos_;
        node call{node::kind::call, std::string(name), nullptr, {}};
        for (;;) {
            node arg{node::kind::sequence, {}, nullptr, {}};
            ending e = parse_pieces(arg.children, context::argument, depth + 1);
            call.children.push_back(std::move(arg));
            if (e == ending::end_of_script)
                return marker(syntax_error_marker, at);
            if (e == ending::call_closed)
                break;
        }
        // "$f()" takes no arguments; "$f(,)" takes two empty ones.
        if (call.children.size() == 1 && call.children[0].children.empty())
            call.children.clear();
        return resolve(std::move(call), at);
    }

    node resolve(node call, std::size_t at)
    {
        call.function = find_function(call.text);
        if (call.function == nullptr)
            return marker(unknown_function_marker, at);
        const function_def& def = *call.function;
        int count = static_cast<int>(call.children.size());
        bool fits = count >= def.min_args && (def.max_args == any_count || count <= def.max_args) &&
                    (!def.pairs_after_first || count % 2 == 1);
        if (!fits)
            return marker(argument_count_marker, at);
        return call;
    }

    // Past the depth limit the construct at pos_ ('[' or '(') is passed over by counting brackets,
    // without recursion, so any depth of nesting costs one linear scan.
    node skip_too_deep()
    {
        std::size_t at = pos_;
        std::size_t level = 0;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '\'' || c == '%') {
                std::size_t close = s_.find(c, pos_);
                pos_ = close == std::string_view::npos ? s_.size() : close + 1;
            } else if (c == '[' || c == '(') {
                ++level;
            } else if ((c == ']' || c == ')') && --level == 0) {
                break;
            }
        }
        return marker(nesting_marker, at);
    }

    // `at`: where the piece in error begins; the first one is kept for the report.
    node marker(std::string_view text, std::size_t at)
    {
        if (!errors_) {
            first_error_ = at;
            first_error_marker_ = text;
        }
        errors_ = true;
        return node{node::kind::marker, std::string(text), nullptr, {}};
    }

    static void append_without_line_breaks(std::string& out, std::string_view text)
    {
        for (char c : text)
            if (!is_line_break(c))
                out += c;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    bool errors_ = false;
    std::size_t first_error_ = 0;
    std::string_view first_error_marker_;
};

} // namespace

parsed_script parse_script(std::string_view script)
{
    return parser(script).run();
}

} // namespace tessaphon_host::titleformat::detail
