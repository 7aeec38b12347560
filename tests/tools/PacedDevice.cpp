// A playback device for the tests, loaded by ALSA as an external I/O plug-in: it plays
// nowhere, but takes frames at the sample rate by the monotonic clock, as a sound card
// does, and reports an underrun (xrun) when the writer has fallen behind what it played.
// A test names it in an ALSA configuration of its own:
//     pcm_type.lrmpaced { lib "/path/to/this.so" }
//     pcm.paced { type lrmpaced }
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// How often a waiting writer looks again: fine against a buffer of tens of milliseconds.
constexpr long wakeNanoseconds = 2000000;

struct PacedDevice {
    snd_pcm_ioplug_t io{};
    int timer = -1;
    bool running = false;
    int64_t startedNs = 0;
    uint64_t written = 0;  // frames taken since the last prepare
};

PacedDevice* deviceOf(snd_pcm_ioplug_t* io) { return static_cast<PacedDevice*>(io->private_data); }

int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Frames the device has played since it started.
uint64_t played(const PacedDevice* d) {
    if (!d->running) return 0;
    const auto elapsed = static_cast<unsigned __int128>(nowNs() - d->startedNs);
    return static_cast<uint64_t>(elapsed * d->io.rate / 1000000000u);
}

int start(snd_pcm_ioplug_t* io) {
    PacedDevice* d = deviceOf(io);
    d->running = true;
    d->startedNs = nowNs();
    return 0;
}

int stop(snd_pcm_ioplug_t* io) {
    deviceOf(io)->running = false;
    return 0;
}

snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io) {
    PacedDevice* d = deviceOf(io);
    uint64_t at = played(d);
    if (at > d->written) {
        // Draining plays what was written and ends there; otherwise the writer was too late.
        if (io->state != SND_PCM_STATE_DRAINING) return -EPIPE;
        at = d->written;
    }
    return static_cast<snd_pcm_sframes_t>(at % io->buffer_size);
}

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size) {
    deviceOf(io)->written += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

int prepare(snd_pcm_ioplug_t* io) {
    PacedDevice* d = deviceOf(io);
    d->running = false;
    d->written = 0;
    return 0;
}

// The timer wakes a waiting writer now and then; the library itself then asks the pointer
// whether there is room, and waits again when there is not.
int pollRevents(snd_pcm_ioplug_t* io, pollfd* fds, unsigned int nfds, unsigned short* revents) {
    uint64_t expirations = 0;
    if (nfds > 0 && (fds[0].revents & POLLIN))
        (void)!read(deviceOf(io)->timer, &expirations, sizeof expirations);
    *revents = POLLOUT;
    return 0;
}

int closeDevice(snd_pcm_ioplug_t* io) {
    PacedDevice* d = deviceOf(io);
    if (d->timer >= 0) close(d->timer);
    delete d;
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = start;
    c.stop = stop;
    c.pointer = pointer;
    c.transfer = transfer;
    c.close = closeDevice;
    c.prepare = prepare;
    c.poll_revents = pollRevents;
    return c;
}();

int constrain(snd_pcm_ioplug_t* io) {
    static const unsigned accesses[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned formats[] = {SND_PCM_FORMAT_FLOAT, SND_PCM_FORMAT_S16};
    int e = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, accesses);
    if (e >= 0) e = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 2, formats);
    if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 8);
    if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 8000, 192000);
    if (e >= 0)
        e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
    if (e >= 0) e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64);
    if (e >= 0)
        e = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 8 << 20);
    return e;
}

}  // namespace

extern "C" {

// The entry ALSA looks up (_snd_pcm_lrmpaced_open) and the version mark it checks beside it.
LRM_EXPORT SND_PCM_PLUGIN_DEFINE_FUNC(lrmpaced) {
    (void)root;
    (void)conf;
    if (stream != SND_PCM_STREAM_PLAYBACK) return -EINVAL;
    auto* d = new PacedDevice;
    d->timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    const itimerspec every{{0, wakeNanoseconds}, {0, wakeNanoseconds}};
    if (d->timer < 0 || timerfd_settime(d->timer, 0, &every, nullptr) < 0) {
        const int error = errno;
        if (d->timer >= 0) close(d->timer);
        delete d;
        return -error;
    }
    d->io.version = SND_PCM_IOPLUG_VERSION;
    d->io.name = "paced test device";
    d->io.flags = SND_PCM_IOPLUG_FLAG_MONOTONIC;
    d->io.poll_fd = d->timer;
    d->io.poll_events = POLLIN;
    d->io.callback = &callbacks;
    d->io.private_data = d;
    int e = snd_pcm_ioplug_create(&d->io, name, stream, mode);
    if (e < 0) {
        close(d->timer);
        delete d;
        return e;
    }
    e = constrain(&d->io);
    if (e < 0) {
        snd_pcm_ioplug_delete(&d->io);  // calls closeDevice
        return e;
    }
    *pcmp = d->io.pcm;
    return 0;
}

LRM_EXPORT SND_PCM_PLUGIN_SYMBOL(lrmpaced)
}
