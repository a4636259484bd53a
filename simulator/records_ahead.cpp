#include "records_ahead.h"

RecordsAhead::RecordsAhead(std::unique_ptr<SimRecords> model)
    : p_model(std::move(model)), d_thread([this](std::stop_token stop) { run(std::move(stop)); }) {
    makeNext();
}

RecordsAhead::~RecordsAhead() {
    d_thread.request_stop();
    d_changed.notify_all();
}

void RecordsAhead::makeNext() {
    std::unique_ptr<SimRecords> asked = p_model->fork();
    std::unique_ptr<SimRecords> dropped, droppedAsk;
    {
        std::lock_guard lock(d_mutex);
        dropped = std::move(p_made);
        droppedAsk = std::move(p_asked);
        p_asked = std::move(asked);
        ++d_generation;
    }
    d_changed.notify_all();
}

void RecordsAhead::run(std::stop_token stop) {
    std::unique_lock lock(d_mutex);
    while (!stop.stop_requested()) {
        d_changed.wait(lock, stop, [this] { return p_asked != nullptr; });
        if (stop.stop_requested()) return;
        std::unique_ptr<SimRecords> work = std::move(p_asked);
        const unsigned long generation = d_generation;
        d_making = true;
        lock.unlock();
        const bool made = work->makeRecord();
        lock.lock();
        d_making = false;
        if (made && generation == d_generation) p_made = std::move(work);
        d_changed.notify_all();
    }
}

void RecordsAhead::waitUntilMade() {
    std::unique_lock lock(d_mutex);
    d_changed.wait(lock, [this] { return !p_asked && !d_making; });
}

void RecordsAhead::arm(const InstrumentSettings& settings, std::chrono::milliseconds now) {
    p_model->arm(settings, now);
    makeNext();
}

void RecordsAhead::frontEndSwitched(const InstrumentSettings& settings, std::chrono::milliseconds now) {
    p_model->frontEndSwitched(settings, now);
    // A record being read out is kept; the next is made at its end.
    if (!p_model->holdsRecord()) makeNext();
}

bool RecordsAhead::ready(std::chrono::milliseconds now) {
    if (p_model->holdsRecord() || p_model->rolls()) return true; // roll streams as it goes
    std::unique_ptr<SimRecords> made;
    {
        std::lock_guard lock(d_mutex);
        if (!p_made || p_made->readyAt() > now.count() / 1000.0) return false;
        made = std::move(p_made);
    }
    // The made record's copy carries the state after it: it becomes the model.
    p_model = std::move(made);
    return true;
}

bool RecordsAhead::dataReady(std::chrono::milliseconds now) { return ready(now); }

int RecordsAhead::read(unsigned char* out, int length) {
    if (!p_model->holdsRecord() && !ready(std::chrono::milliseconds::max())) {
        // Nothing made yet: the model answers (a roll read, or an untriggered record now).
        return p_model->read(out, length);
    }
    const int n = p_model->read(out, length);
    if (!p_model->holdsRecord() && !p_model->rolls()) makeNext(); // read out: armed again
    return n;
}
