#include "titleformat/evaluator.h"

#include "titleformat/text_ops.h"

#include <algorithm>

namespace tessaphon_host::titleformat::detail {

piece evaluator::evaluate(const node& n)
{
    if (out_of_work_)
        return {};
    piece result;
    switch (n.type) {
    case node::kind::text:
        result.text = n.text;
        break;
    case node::kind::field:
        result = evaluate_field(n);
        break;
    case node::kind::section:
        result = evaluate_section(n);
        break;
    case node::kind::call:
        result = n.function->run(*this, n.children);
        break;
    case node::kind::sequence:
        result = evaluate_sequence(n.children);
        break;
    case node::kind::marker:
        ++markers_;
        result.text = n.text;
        break;
    }
    charge(result.text.size());
    return result;
}

std::vector<piece> evaluator::evaluate_all(const std::vector<node>& args)
{
    std::vector<piece> values;
    values.reserve(args.size());
    for (const node& arg : args)
        values.push_back(evaluate(arg));
    return values;
}

piece evaluator::evaluate_sequence(const std::vector<node>& pieces)
{
    piece result;
    for (const node& n : pieces) {
        piece p = evaluate(n);
        append(result.text, p.text);
        result.truth = result.truth || p.truth;
    }
    return result;
}

// An error inside a section keeps it visible: a vanished marker would hide the mistake.
piece evaluator::evaluate_section(const node& n)
{
    std::size_t markers_before = markers_;
    piece inner = evaluate_sequence(n.children);
    if (inner.truth || markers_ != markers_before)
        return inner;
    return {};
}

piece evaluator::evaluate_field(const node& n)
{
    std::string value;
    if (!fields_.lookup(n.text, value))
        return {"?", false};
    piece result{{}, true};
    append(result.text, value);
    return result;
}

std::size_t evaluator::room(const std::string& out) const
{
    return out.size() < bounds_.output_bytes ? bounds_.output_bytes - out.size() : 0;
}

void evaluator::append(std::string& out, std::string_view text)
{
    std::size_t room = this->room(out);
    if (text.size() <= room) {
        out += text;
        return;
    }
    out += text.substr(0, prefix_fitting(text, room));
    cut_ = true;
}

// The repeated part is doubled onto itself, so a million one-byte units cost a few copies rather
// than a million appends; what does not fit whole is cut as append() cuts it.
void evaluator::append_repeated(std::string& out, std::string_view unit, std::int64_t times)
{
    if (unit.empty() || times <= 0)
        return;
    std::size_t room = this->room(out);
    std::size_t whole = std::min<std::uint64_t>(static_cast<std::uint64_t>(times), room / unit.size());
    if (whole > 0) {
        std::size_t start = out.size();
        out.reserve(start + whole * unit.size());
        out += unit;
        for (std::size_t have = 1; have < whole;) {
            std::size_t more = std::min(have, whole - have);
            out.append(out, start, more * unit.size());
            have += more;
        }
    }
    if (static_cast<std::uint64_t>(times) > whole)
        append(out, unit);
}

void evaluator::charge(std::size_t bytes)
{
    work_ += bytes;
    if (work_ > bounds_.work_bytes)
        out_of_work_ = true;
}

} // namespace tessaphon_host::titleformat::detail
