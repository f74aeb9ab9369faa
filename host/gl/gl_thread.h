// Every OpenGL call of the driver runs on one thread of its own, which owns the context: the
// callers' threads stay free for other contexts (SDL's GLX one on the same display, which the
// GL dispatch would refuse beside a current EGL context). Calls wait for their work.
#pragma once
#include <optional>
#include <type_traits>

namespace host::gl {

void RunOnGlThread(void (*work)(void*), void* data);

template <typename Work>
auto OnGlThread(Work&& work) -> decltype(work()) {
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        RunOnGlThread([](void* w) { (*static_cast<std::remove_reference_t<Work>*>(w))(); }, &work);
    } else {
        struct Call {
            std::remove_reference_t<Work>* work;
            std::optional<Result> result;
        } call{&work, std::nullopt};
        RunOnGlThread([](void* c) { auto* call = static_cast<Call*>(c); call->result.emplace((*call->work)()); }, &call);
        return std::move(*call.result);
    }
}

}  // namespace host::gl
