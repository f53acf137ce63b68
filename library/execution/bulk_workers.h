// Bulk workers: the threads that share the points of one bulk calculation, each with a scratch of
// its own, started on first use and kept until their owner goes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "execution/bulk_plan.h"

namespace tarvenix {

class BulkWorkers {
  public:
    // More threads than this share no calculation: the split gains nothing past the cores of a
    // large machine, and each thread keeps a scratch.
    static constexpr int32_t kMaxThreads = 64;

    // One part of the work: part is 0 to parts - 1.
    using Task = void (*)(void* context, int32_t part, BulkScratch& scratch);

    BulkWorkers() = default;
    BulkWorkers(const BulkWorkers&) = delete;
    BulkWorkers& operator=(const BulkWorkers&) = delete;
    ~BulkWorkers();

    // Runs task for every part and returns when all have ended: part 0 on the calling thread,
    // part k on the k-th worker, so that each part of a plan finds the scratch it had the last
    // time. Parts whose worker cannot be started run on the calling thread; the result is the
    // same.
    void run(int32_t parts, Task task, void* context);

    // The calling thread's scratch.
    BulkScratch& callerScratch() { return callerScratch_; }

  private:
    struct Worker {
        std::thread thread;
        BulkScratch scratch;
    };
    void start(int32_t wanted);
    void work(Worker& worker, int32_t part, uint64_t seen);

    BulkScratch callerScratch_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    uint64_t round_ = 0;  // raised for every run that uses the workers
    int32_t parts_ = 0;
    int32_t running_ = 0;  // workers still in the current round
    Task task_ = nullptr;
    void* context_ = nullptr;
    bool stopping_ = false;
};

}  // namespace tarvenix
