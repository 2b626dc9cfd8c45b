#pragma once
// A parsed script: a tree of pieces, built once and then evaluated over the fields.
#include <string>
#include <string_view>
#include <vector>

namespace tessaphon_host::titleformat::detail {

struct function_def;

struct node {
    enum class kind {
        text,     // literal text: `text`
        field,    // %name%: `text` is the name as written
        section,  // [...]: `children` are its pieces
        call,     // $name(...): `children` are the arguments, each a `sequence`
        sequence, // one function argument: `children` are its pieces
        marker,   // an error found while parsing: `text` is the visible marker
    };
    kind type = kind::text;
    std::string text;
    const function_def* function = nullptr;
    std::vector<node> children;
};

struct parsed_script {
    node root; // a `sequence`
    bool had_errors = false;
    std::size_t first_error = 0;         // byte offset where the first piece in error begins
    std::string_view first_error_marker; // its marker
};

// Never fails: malformed pieces become `marker` nodes, nesting stops at the depth limit.
parsed_script parse_script(std::string_view script);

} // namespace tessaphon_host::titleformat::detail
