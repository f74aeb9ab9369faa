// Doubles for the audio process tests: an exec that records the calls made through it, and a
// decoder that plays a script of frame sizes as a ramp of sample values.
#pragma once
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "host/exec/tasks.h"
#include "platform/ahi.h"
#include "platform/mpega.h"

struct ExecCall {
    std::string name;
    const void* object = nullptr;  // the request, memory, port or library concerned
    int64_t value = 0;             // WaitIO's result, a message's status, a write's length
    const void* link = nullptr;    // a write's ahir_Link
    std::string text;              // a library or device name
};

// Installs itself as IExec for its lifetime; every call still reaches the host's exec.
class RecordingExec {
public:
    RecordingExec() : real_(IExec), face_(*IExec) {
        active() = this;
        face_.OpenLibrary = [](const char* name, uint32_t version) {
            active()->record("OpenLibrary", nullptr, version, nullptr, name);
            return active()->real_->OpenLibrary(name, version);
        };
        face_.OpenDevice = [](const char* name, uint32_t unit, IORequest* request, uint32_t flags) {
            int8_t result = active()->real_->OpenDevice(name, unit, request, flags);
            active()->record("OpenDevice", request, result, nullptr, name);
            return result;
        };
        face_.CloseDevice = [](IORequest* request) {
            active()->record("CloseDevice", request);
            active()->real_->CloseDevice(request);
        };
        face_.SendIO = [](IORequest* request) {
            auto* ahi = reinterpret_cast<AHIRequest*>(request);
            active()->record("SendIO", request, ahi->ahir_Std.io_Length, ahi->ahir_Link);
            {
                std::lock_guard guard(active()->lock_);
                active()->writes_.push_back(*ahi);
            }
            active()->real_->SendIO(request);
        };
        face_.WaitIO = [](IORequest* request) {
            int8_t result = active()->real_->WaitIO(request);
            active()->record("WaitIO", request, result);
            return result;
        };
        face_.AbortIO = [](IORequest* request) {
            active()->record("AbortIO", request);
            active()->real_->AbortIO(request);
        };
        face_.PutMsg = [](MsgPort* port, Message* message) {
            if (port == AudioMsgPort) {
                active()->record("PutMsg", message, reinterpret_cast<AudioMessage*>(message)->status);
            }
            active()->real_->PutMsg(port, message);
        };
        face_.FreeVec = [](void* memory) {
            active()->record("FreeVec", memory);
            active()->real_->FreeVec(memory);
        };
        face_.CloseLibrary = [](Library* library) {
            active()->record("CloseLibrary", library);
            active()->real_->CloseLibrary(library);
        };
        IExec = &face_;
    }
    ~RecordingExec() {
        IExec = real_;
        active() = nullptr;
    }
    RecordingExec(const RecordingExec&) = delete;
    RecordingExec& operator=(const RecordingExec&) = delete;

    std::vector<ExecCall> Calls() {
        std::lock_guard guard(lock_);
        return calls_;
    }
    std::vector<ExecCall> Named(const std::string& name) {
        std::vector<ExecCall> found;
        for (const ExecCall& call : Calls()) {
            if (call.name == name) found.push_back(call);
        }
        return found;
    }
    // Statuses of the messages sent to AudioMsgPort, in order.
    std::vector<int64_t> Statuses() {
        std::vector<int64_t> statuses;
        for (const ExecCall& call : Named("PutMsg")) statuses.push_back(call.value);
        return statuses;
    }

    std::vector<AHIRequest> Writes() {
        std::lock_guard guard(lock_);
        return writes_;
    }

private:
    static RecordingExec*& active() {
        static RecordingExec* current = nullptr;
        return current;
    }
    void record(std::string name, const void* object, int64_t value = 0, const void* link = nullptr,
                std::string text = {}) {
        std::lock_guard guard(lock_);
        calls_.push_back({std::move(name), object, value, link, std::move(text)});
    }

    ExecIFace* real_;
    ExecIFace face_;
    std::mutex lock_;
    std::vector<ExecCall> calls_;
    std::vector<AHIRequest> writes_;  // each write request as it was sent
};

// The sample value of the nth stereo frame the script decodes, never 0 so that the driver's
// silence cannot pass for music.
inline int16_t RampValue(int64_t frame) { return static_cast<int16_t>(frame % 30000 + 1); }

// Replaces the functions of mpega.library's interface for its lifetime. The script gives each
// decode's result; after it the stream ends (-1), or goes on with full frames for ever.
class ScriptedDecoder {
public:
    ScriptedDecoder(std::vector<int32_t> script, bool endless) : script_(std::move(script)), endless_(endless) {
        base_ = IExec->OpenLibrary("mpega.library", 0);
        face_ = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(base_, "main", 1, nullptr));
        saved_ = *face_;
        current() = this;
        face_->MPEGA_open = [](const char* name, MPEGA_CTRL* control) {
            ScriptedDecoder* self = current();
            self->openedName = name;
            self->control = *control;
            self->processName = host::CurrentTask()->name;
            self->processPriority = host::CurrentTask()->priority;
            char threadName[16] = {};
            pthread_getname_np(pthread_self(), threadName, sizeof(threadName));
            self->threadName = threadName;
            self->threadPolicy = sched_getscheduler(0);
            self->threadNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            self->stream_ = MPEGA_STREAM{1, 3, 128, 44100, 2, 44100, 2, 0};
            return &self->stream_;
        };
        face_->MPEGA_close = [](MPEGA_STREAM*) { current()->closed = true; };
        face_->MPEGA_decode_frame = [](MPEGA_STREAM*, int16_t* pcm[2]) { return current()->decode(pcm); };
    }
    ~ScriptedDecoder() {
        *face_ = saved_;
        current() = nullptr;
        IExec->DropInterface(&face_->base);
        IExec->CloseLibrary(base_);
    }
    ScriptedDecoder(const ScriptedDecoder&) = delete;
    ScriptedDecoder& operator=(const ScriptedDecoder&) = delete;

    std::string openedName;
    MPEGA_CTRL control{};
    std::string processName;
    int processPriority = 0;
    std::string threadName;  // as the system has it
    int threadPolicy = -1;
    int threadNice = 0;
    bool closed = false;

private:
    static ScriptedDecoder*& current() {
        static ScriptedDecoder* decoder = nullptr;
        return decoder;
    }
    int32_t decode(int16_t* pcm[2]) {
        int32_t count = next_ < script_.size() ? script_[next_] : (endless_ ? MPEGA_MAX_SAMPLES : MPEGA_ERR_EOF);
        ++next_;
        for (int32_t k = 0; k < count; ++k, ++frames_) {
            pcm[0][k] = RampValue(frames_);
            pcm[1][k] = static_cast<int16_t>(-RampValue(frames_));
        }
        return count;
    }

    std::vector<int32_t> script_;
    bool endless_;
    size_t next_ = 0;
    int64_t frames_ = 0;
    MPEGA_STREAM stream_{};
    Library* base_ = nullptr;
    MpegaIFace* face_ = nullptr;
    MpegaIFace saved_{};
};

// Sends what the device plays into a file: as fast as it comes, or in real time through
// SDL's disk driver.
class AudioToFile {
public:
    AudioToFile(const std::string& file, bool realTime) {
        if (realTime) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        } else {
            setenv("QUORVEX_AUDIO_FILE", file.c_str(), 1);
        }
    }
    ~AudioToFile() {
        unsetenv("QUORVEX_AUDIO_FILE");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_AUDIODRIVER");
    }
    AudioToFile(const AudioToFile&) = delete;
    AudioToFile& operator=(const AudioToFile&) = delete;
};
