#pragma once
// The simulated instrument's records made while they are acquired, as a unit's are: once the
// instrument is armed (by the host, or by the last record's read-out) a thread of its own makes
// the next record from a copy of the model, so the status poll and the bulk reads the host
// waits on only look and copy. The record is ready once it is made and its last sample's time
// has passed on the clock. Roll reads stream as the model makes them.
//
// Threads: the instrument calls every RecordSource operation under its own lock; the maker
// thread touches only its copy and, under d_mutex, the slots below. Signals and period tables
// are shared read-only.

#include "record_source.h"
#include "sim_records.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class Clock;

class RecordsAhead final : public RecordSource {
public:
    explicit RecordsAhead(std::unique_ptr<SimRecords> model);
    ~RecordsAhead() override;
    RecordsAhead(const RecordsAhead&) = delete;
    RecordsAhead& operator=(const RecordsAhead&) = delete;

    void arm(const InstrumentSettings& settings, std::chrono::milliseconds now) override;
    bool ready(std::chrono::milliseconds now) override;
    int read(unsigned char* out, int length) override;
    bool dataReady(std::chrono::milliseconds now) override;
    void frontEndSwitched(const InstrumentSettings& settings, std::chrono::milliseconds now) override;

    // Waits until the record in the making is made (or none is asked); for tests.
    void waitUntilMade();

private:
    // Drops a record made or in the making and asks for the next one from the model.
    void makeNext();
    void run(std::stop_token stop);

    std::unique_ptr<SimRecords> p_model; // the instrument's state; only under the instrument's lock

    std::mutex d_mutex; // guards the slots below
    std::condition_variable_any d_changed;
    std::unique_ptr<SimRecords> p_asked; // a copy to make the next record with
    std::unique_ptr<SimRecords> p_made;  // made: its record is ready at its readyAt()
    unsigned long d_generation = 0;      // of the newest ask; older work is dropped
    bool d_making = false;
    std::jthread d_thread; // last: stops first
};
