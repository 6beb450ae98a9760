#include "app/context_thread.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

namespace qz::desktop {

namespace {

struct Job {
    const std::function<context::AppContext()>* build;
    std::optional<context::AppContext> result;
    std::string failure;
};

void* run_job(void* p) {
    auto* job = static_cast<Job*>(p);
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        job->result = (*job->build)();
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown exception";
    }
    return nullptr;
}

} // namespace

ContextOutcome build_context_on_thread(const std::function<context::AppContext()>& build,
                                       const ThreadCreate& create) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStackBytes);
    Job job{&build, std::nullopt, {}};
    pthread_t thread{};
    const int rc = create(&thread, &attr, &run_job, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return ContextThreadFailed{std::strerror(rc)};
    pthread_join(thread, nullptr);
    if (!job.result)
        return ContextBuildFailed{job.failure};
    return std::move(*job.result);
}

int report_context_failure(const ContextOutcome& outcome) {
    if (const auto* t = std::get_if<ContextThreadFailed>(&outcome)) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", t->error.c_str());
        return 1;
    }
    if (std::holds_alternative<ContextBuildFailed>(outcome)) {
        std::fprintf(stderr, "the generated application context failed during creation\n");
        return 101;
    }
    return 0;
}

} // namespace qz::desktop
