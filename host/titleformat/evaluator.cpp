#include "titleformat/evaluator.h"

#include "titleformat/functions.h"
#include "titleformat/text_ops.h"

namespace tessaphon_host::titleformat::detail {
namespace {

// Every evaluated piece is charged by its size. Each piece is at most max_output_bytes, and this
// budget caps the sum, so a script of many large intermediate texts still ends quickly.
constexpr std::uint64_t work_limit = std::uint64_t{64} * max_output_bytes;

} // namespace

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

void evaluator::append(std::string& out, std::string_view text)
{
    std::size_t room = out.size() < max_output_bytes ? max_output_bytes - out.size() : 0;
    if (text.size() <= room) {
        out += text;
        return;
    }
    out += text.substr(0, prefix_fitting(text, room));
    cut_ = true;
}

void evaluator::append_repeated(std::string& out, std::string_view unit, std::int64_t times)
{
    if (unit.empty())
        return;
    for (std::int64_t i = 0; i < times; ++i) {
        if (full(out)) {
            cut_ = true;
            return;
        }
        append(out, unit);
    }
}

void evaluator::charge(std::size_t bytes)
{
    work_ += bytes;
    if (work_ > work_limit)
        out_of_work_ = true;
}

} // namespace tessaphon_host::titleformat::detail
