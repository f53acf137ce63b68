// Bulk workers: the threads that share the points of one bulk calculation, each with a scratch of
// its own, started on first use and kept until their owner goes.
#include "execution/bulk_workers.h"

#include <algorithm>

namespace tarvenix {

BulkWorkers::~BulkWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::unique_ptr<Worker>& worker : workers_) worker->thread.join();
}

// Starts workers until there are wanted of them, or as many as the system gives.
void BulkWorkers::start(int32_t wanted) {
    while (static_cast<int32_t>(workers_.size()) < wanted) {
        try {
            workers_.reserve(workers_.size() + 1);
            auto worker = std::make_unique<Worker>();
            Worker* own = worker.get();
            // Only the calling thread raises the round, so the new worker starts from this one.
            uint64_t seen = round_;
            int32_t part = static_cast<int32_t>(workers_.size()) + 1;
            own->thread = std::thread([this, own, part, seen] { work(*own, part, seen); });
            workers_.push_back(std::move(worker));
        } catch (...) {
            return;  // the threads there are take the parts
        }
    }
}

void BulkWorkers::work(Worker& worker, int32_t part, uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
        if (part < parts_) {
            lock.unlock();
            task_(context_, part, worker.scratch);
            lock.lock();
        }
        if (--running_ == 0) done_.notify_one();
    }
}

void BulkWorkers::run(int32_t parts, Task task, void* context) {
    parts = std::clamp(parts, 1, kMaxThreads);
    if (parts > 1) start(parts - 1);
    // Without the workers it wants, the calling thread takes the parts that have none.
    const int32_t served = std::min(parts, static_cast<int32_t>(workers_.size()) + 1);
    if (served == 1) {
        for (int32_t part = 0; part < parts; ++part) task(context, part, callerScratch_);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = task;
        context_ = context;
        parts_ = served;
        running_ = static_cast<int32_t>(workers_.size());
        ++round_;
    }
    wake_.notify_all();
    task(context, 0, callerScratch_);
    for (int32_t part = served; part < parts; ++part) task(context, part, callerScratch_);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace tarvenix
