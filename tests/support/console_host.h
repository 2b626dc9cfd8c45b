#pragma once
// The least host the writer needs: a console that keeps what it is sent. No player, no formatter,
// so the update cycle takes its stopped text verbatim.
#include <cstdint>
#include <string>
#include <vector>

#include "tessaphon/guids.h"
#include "tessaphon/host_services.h"
#include "tessaphon/service_entry.h"

namespace reliability {

struct console_message {
    std::int32_t severity;
    std::string text;
};

class console_host final : public tessaphon::host_callback_defaults {
public:
    tessaphon::service_object* enumerate_instances(const tessaphon::guid* cls, std::int32_t index) override;
    tessaphon::window get_main_window() override { return nullptr; }

    // Error codes of the messages so far, in order ("error 1 - ..." gives 1).
    std::vector<std::int32_t> error_codes() const;

    std::vector<console_message> messages;
    std::int32_t console_refs = 0;

private:
    class console final : public tessaphon::log_service {
    public:
        explicit console(console_host& host) : host_(host) {}
        std::int32_t release() override { return --host_.console_refs; }
        std::int32_t add_ref() override { return ++host_.console_refs; }
        void* query(void*) override { return nullptr; }
        void log(std::int32_t severity, const char* message, const char* source) override;

    private:
        console_host& host_;
    };
    console console_{*this};
};

// Connects the component to the host and returns every piece of state a write touches to its
// load-time value; disconnects on destruction.
class component_session {
public:
    explicit component_session(console_host& host);
    ~component_session();
    component_session(const component_session&) = delete;
    component_session& operator=(const component_session&) = delete;
};

} // namespace reliability
