/*
 * Turns pictures and tone changes, given in program time, into encoded video and audio packets in
 * one container. A picture is scaled into a persistent BGR0 image that is encoded again for
 * refreshes that bring nothing new; writing a frame also generates the square wave up to that
 * frame's refresh, so both streams advance together. Packets pass through the muxer into a
 * temporary file, which is renamed once it is complete. All state hangs off one Encoding object,
 * and destroying it is the single way to give up: it frees the libraries' objects and removes the
 * temporary file.
 */
#include "hosts/video/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/screen.h"
#include "hosts/shared/break_signals.h"
#include "hosts/shared/output_file.h"
#include "hosts/shared/script.h"
#include "hosts/window/parts/picture_scaler.h"
#include "platform/machine.h"

namespace {

// The speaker's level either side of silence.
constexpr int16_t Amplitude = 8000;

std::string AvReason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// What a container of this name is written with.
struct Kind {
    const char* suffix;
    const char* muxer;
    const char* video;
    const char* audio;
    AVPixelFormat pixels;
    AVSampleFormat samples;
};

// BGR0 matches the layout of the scaled image, so .mkv needs no conversion. The sample format must
// be S16 or a float one, since WriteSound fills anything but S16 as float.
const Kind Kinds[] = {
    {".mkv", "matroska", "ffv1", "flac", AV_PIX_FMT_BGR0, AV_SAMPLE_FMT_S16},
    {".mp4", "mp4", "libx264", "aac", AV_PIX_FMT_YUV420P, AV_SAMPLE_FMT_FLTP},
    {".webm", "webm", "libvpx-vp9", "libopus", AV_PIX_FMT_YUV420P, AV_SAMPLE_FMT_S16},
};

// The match is case-sensitive and needs at least one character before the suffix; null when no
// container fits.
const Kind* KindOf(const std::string& path) {
    for (const Kind& kind : Kinds) {
        std::size_t length = std::strlen(kind.suffix);
        if (path.size() > length && path.compare(path.size() - length, length, kind.suffix) == 0) return &kind;
    }
    return nullptr;
}

}  // namespace

// Owns all the resources of one video. Members start null or -1, so the destructor can clean up
// after a Start that stopped at any step.
struct VideoWriter::Encoding {
    VideoSetup setup;
    const Kind* kind = nullptr;
    std::string temp;
    int fd = -1;
    int writeErrno = 0;  // the first failed write into the file
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;  // in the encoder's format
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* convert = nullptr;
    bool headerWritten = false;

    // The picture: scaled into rgb (bgr0 words), bars black.
    PictureScaler scaler;
    PicturePlace place;
    std::vector<uint32_t> rgb;
    bool havePicture = false;
    uint64_t framesWritten = 0;  // frame k shows refresh k + 1

    // The sound: the speaker from sample `position` on, and the samples
    // waiting for a whole encoder frame.
    uint16_t hz = 0;
    // Position within one cycle of the wave, as a 32-bit fraction that wraps to 0 after a full
    // cycle. It carries over a tone change, so the wave goes on from where it was.
    uint32_t phase = 0;
    uint64_t position = 0;
    // Between calls, samplesWritten plus the number of samples waiting equals position.
    uint64_t samplesWritten = 0;
    std::vector<int16_t> waiting;
    int frameSamples = 0;

    // Stays -1 until a progress line is printed, which is how Finish knows whether the line needs
    // ending.
    int lastProgressPercent = -1;
    std::chrono::steady_clock::time_point started;

    ~Encoding() {
        if (convert != nullptr) sws_freeContext(convert);
        av_packet_free(&packet);
        av_frame_free(&sound);
        av_frame_free(&picture);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        if (format != nullptr) avformat_free_context(format);
        if (io != nullptr) {
            // Freed through io because libavformat may have replaced the buffer that Start
            // allocated. The format context does not free a custom io, so it is done here.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0) ::close(fd);
        RemoveOnSecondBreak(nullptr);
        // Finish empties temp after the rename; a name still here belongs to an unfinished video.
        if (!temp.empty()) ::unlink(temp.c_str());
    }

    bool Fail(const std::string& why, std::string& error) const {
        error = "cannot write " + setup.path + ": " + why;
        return false;
    }
    bool FailAv(int code, std::string& error) const {
        // A write that failed says best why the muxer did.
        return Fail(writeErrno != 0 ? std::strerror(writeErrno) : AvReason(code), error);
    }

    // The muxer's output callback. One write may take only part of the bytes, so it loops until
    // none are left, and starts again after a signal. The first errno is kept because the muxer
    // may report a later or vaguer error.
    static int WritePacket(void* opaque, uint8_t* bytes, int size) {
        Encoding& self = *static_cast<Encoding*>(opaque);
        int left = size;
        while (left > 0) {
            ssize_t written = ::write(self.fd, bytes, static_cast<std::size_t>(left));
            if (written < 0) {
                if (errno == EINTR) continue;
                if (self.writeErrno == 0) self.writeErrno = errno;
                return AVERROR(errno);
            }
            bytes += written;
            left -= static_cast<int>(written);
        }
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        Encoding& self = *static_cast<Encoding*>(opaque);
        // A question about the file's size, not a move: the offset is put back afterwards so that
        // the next write lands where it would have.
        if (whence == AVSEEK_SIZE) {
            off_t here = ::lseek(self.fd, 0, SEEK_CUR);
            off_t end = ::lseek(self.fd, 0, SEEK_END);
            ::lseek(self.fd, here, SEEK_SET);
            return end;
        }
        // AVSEEK_FORCE is a flag of FFmpeg's that lseek does not know, so it is masked out of
        // whence.
        off_t at = ::lseek(self.fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    // Allocates the encoder and its stream but does not open it: Start must first fill in the
    // format and rates, which are fixed once avcodec_open2 runs. The references are to members, so
    // a partial result is still freed by the destructor.
    bool OpenEncoder(const char* name, AVCodecContext*& context, AVStream*& stream, std::string& error) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) return Fail(std::string("no ") + name + " encoder in this FFmpeg", error);
        context = avcodec_alloc_context3(codec);
        stream = avformat_new_stream(format, nullptr);
        if (context == nullptr || stream == nullptr) return Fail("out of memory", error);
        // Some containers, such as MP4, keep the codec's setup data in their header rather than in
        // the packets. The flag has to be set before the encoder is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return true;
    }

    // Builds the chain from the file end up: muxer, output callbacks, encoders, reusable frames,
    // then the header. The header comes after both encoders are open because it describes both
    // streams. A failure returns at once and leaves the freeing to the destructor.
    bool Start(std::string& error) {
        int code = avformat_alloc_output_context2(&format, nullptr, kind->muxer, nullptr);
        if (code < 0) return FailAv(code, error);
        const int bufferSize = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
        if (buffer == nullptr) return Fail("out of memory", error);
        io = avio_alloc_context(buffer, bufferSize, 1, this, nullptr, WritePacket, Seek);
        if (io == nullptr) {
            // Until the io context exists nothing else owns the buffer.
            av_free(buffer);
            return Fail("out of memory", error);
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;

        // The picture.
        if (!OpenEncoder(kind->video, video, videoStream, error)) return false;
        video->width = setup.width;
        video->height = setup.height;
        video->pix_fmt = kind->pixels;
        // One tick is one refresh, so a frame's number serves directly as its timestamp.
        video->time_base = AVRational{1, static_cast<int>(machine::RefreshHz)};
        video->framerate = AVRational{static_cast<int>(machine::RefreshHz), 1};
        video->sample_aspect_ratio = AVRational{1, 1};
        video->thread_count = 0;
        // Key frames come at most four seconds apart, 280 frames at 70 Hz, which bounds how far a
        // player must decode after a seek.
        video->gop_size = 4 * static_cast<int>(machine::RefreshHz);
        AVDictionary* videoOptions = nullptr;
        if (std::strcmp(kind->video, "ffv1") == 0) {
            // Slices and their checksums belong to version 3 of FFV1; slices let several threads
            // work on one frame.
            video->level = 3;
            av_dict_set(&videoOptions, "slices", "16", 0);
            av_dict_set(&videoOptions, "slicecrc", "1", 0);
        } else if (std::strcmp(kind->video, "libx264") == 0) {
            av_dict_set(&videoOptions, "preset", "veryfast", 0);
            av_dict_set(&videoOptions, "crf", "18", 0);
        } else {
            // With a bit rate of 0 libvpx takes crf as a constant quality; a nonzero rate would
            // cap it.
            video->bit_rate = 0;
            av_dict_set(&videoOptions, "crf", "30", 0);
            av_dict_set(&videoOptions, "deadline", "realtime", 0);
            av_dict_set(&videoOptions, "cpu-used", "8", 0);
            av_dict_set(&videoOptions, "row-mt", "1", 0);
        }
        code = avcodec_open2(video, video->codec, &videoOptions);
        av_dict_free(&videoOptions);
        if (code < 0) return FailAv(code, error);
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        videoStream->r_frame_rate = video->framerate;
        videoStream->sample_aspect_ratio = video->sample_aspect_ratio;
        code = avcodec_parameters_from_context(videoStream->codecpar, video);
        if (code < 0) return FailAv(code, error);

        // The sound.
        if (!OpenEncoder(kind->audio, audio, audioStream, error)) return false;
        audio->sample_rate = SampleRate;
        audio->sample_fmt = kind->samples;
        av_channel_layout_default(&audio->ch_layout, 1);
        audio->time_base = AVRational{1, SampleRate};
        if (std::strcmp(kind->audio, "flac") != 0) audio->bit_rate = 128000;
        code = avcodec_open2(audio, audio->codec, nullptr);
        if (code < 0) return FailAv(code, error);
        audioStream->time_base = audio->time_base;
        code = avcodec_parameters_from_context(audioStream->codecpar, audio);
        if (code < 0) return FailAv(code, error);
        // Known only after opening. An encoder with a fixed frame size must get exactly that many
        // samples in every frame but the last; one that takes any size gets 4096.
        frameSamples = (audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || audio->frame_size <= 0
                           ? 4096
                           : audio->frame_size;

        picture = av_frame_alloc();
        sound = av_frame_alloc();
        packet = av_packet_alloc();
        if (picture == nullptr || sound == nullptr || packet == nullptr) return Fail("out of memory", error);
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if ((code = av_frame_get_buffer(picture, 0)) < 0) return FailAv(code, error);
        if (kind->pixels != AV_PIX_FMT_BGR0) {
            // Source and target have the same size, so this changes the pixel format and does not
            // scale.
            convert = sws_getContext(setup.width, setup.height, AV_PIX_FMT_BGR0, setup.width, setup.height,
                                     kind->pixels, SWS_POINT, nullptr, nullptr, nullptr);
            if (convert == nullptr) return Fail("cannot convert the picture for the encoder", error);
        }

        code = avformat_write_header(format, nullptr);
        if (code < 0) return FailAv(code, error);
        headerWritten = true;

        place = PlacePicture(Scaling::Sharp, setup.width, setup.height);
        scaler.Prepare(Scaling::Sharp, place.w, place.h);
        // Zero words are black. Drawing touches only the picture's place, so the bars keep this
        // value, and frames before the first picture show it whole.
        rgb.assign(static_cast<std::size_t>(setup.width) * static_cast<std::size_t>(setup.height), 0);
        return true;
    }

    // Hands a frame (or, with none, the end) to an encoder and writes the
    // packets it gives back.
    bool Encode(AVCodecContext* context, AVStream* stream, AVFrame* frame, std::string& error) {
        // One frame in may give no packet or several, as encoders hold frames back. EAGAIN means
        // more input is wanted and EOF that a flush is complete; both end the call well.
        int code = avcodec_send_frame(context, frame);
        if (code < 0) return FailAv(code, error);
        for (;;) {
            code = avcodec_receive_packet(context, packet);
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return FailAv(code, error);
            // The muxer may have replaced the stream's time base when the header was written. With
            // milliseconds, for example, frame 7 at 70 Hz becomes 100.
            av_packet_rescale_ts(packet, context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            code = av_interleaved_write_frame(format, packet);
            // The muxer's output is buffered, so a failed write may not show in this call's code;
            // writeErrno catches it.
            if (code < 0 || writeErrno != 0) return FailAv(code, error);
        }
    }

    // One video frame of the picture as it stands.
    bool WriteFrame(std::string& error) {
        // The encoder may still hold a reference to the last frame's buffer; this gives a fresh
        // one rather than changing pixels in use.
        int code = av_frame_make_writable(picture);
        if (code < 0) return FailAv(code, error);
        if (convert == nullptr) {
            // Copied row by row because linesize may include padding.
            for (int y = 0; y < setup.height; ++y) {
                std::memcpy(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0],
                            rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(setup.width),
                            static_cast<std::size_t>(setup.width) * 4);
            }
        } else {
            const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
            const int stride[1] = {setup.width * 4};
            sws_scale(convert, source, stride, 0, setup.height, picture->data, picture->linesize);
        }
        picture->pts = static_cast<int64_t>(framesWritten);
        if (!Encode(video, videoStream, picture, error)) return false;
        ++framesWritten;
        Progress();
        // The sound up to this frame's refresh (the program has reached it,
        // so no tone change before it is still to come), so that the muxer
        // can interleave as it goes rather than hold the pictures back.
        uint64_t refreshUs = framesWritten * 1000000u / machine::RefreshHz;
        // framesWritten has already been raised, so this is the time of the refresh just shown.
        // After the first frame at 70 Hz it is 14285 us, which is 685.68 samples, rounded up to
        // 686.
        return SoundUntil(VideoWriter::SampleAt(refreshUs), error);
    }

    // The frames of the refreshes before `refresh` (the picture they showed
    // is the one that stands).
    bool FramesBefore(uint64_t refresh, std::string& error) {
        // With 2 frames written and refresh 5 to come, this writes the frames of refreshes 3 and 4
        // and stops at 4 written.
        while (framesWritten + 1 < refresh) {
            if (!WriteFrame(error)) return false;
        }
        return true;
    }

    // The speaker's samples up to (not including) sample `until`.
    bool SoundUntil(uint64_t until, std::string& error) {
        // The part of a cycle each sample advances, scaled to 2^32. At 1000 Hz it is 89478485, so
        // a cycle takes about 48 samples, 24 at each level. Tones from 24000 Hz up, half the
        // sample rate, cannot be represented and come out silent.
        const uint32_t step =
            hz == 0 || hz * 2u >= static_cast<uint32_t>(SampleRate)
                ? 0
                : static_cast<uint32_t>((static_cast<uint64_t>(hz) << 32) / static_cast<uint64_t>(SampleRate));
        while (position < until) {
            if (step == 0) {
                waiting.push_back(0);
            } else {
                phase += step;
                waiting.push_back((phase & 0x80000000u) ? Amplitude : static_cast<int16_t>(-Amplitude));
            }
            ++position;
            if (waiting.size() >= static_cast<std::size_t>(frameSamples) && !WriteSound(frameSamples, error)) {
                return false;
            }
        }
        return true;
    }

    // An encoder frame of the first `count` samples waiting.
    bool WriteSound(int count, std::string& error) {
        // Drops the last buffer, which the encoder may still hold, and clears the fields, so they
        // are all set again for a new one.
        av_frame_unref(sound);
        sound->format = audio->sample_fmt;
        sound->sample_rate = SampleRate;
        sound->nb_samples = count;
        int code = av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        if (code < 0 || (code = av_frame_get_buffer(sound, 0)) < 0) return FailAv(code, error);
        if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
            std::memcpy(sound->data[0], waiting.data(), static_cast<std::size_t>(count) * sizeof(int16_t));
        } else {
            // The sound is mono, so planar and interleaved floats are laid out alike and data[0]
            // holds them all. An amplitude of 8000 becomes about 0.244.
            auto* out = reinterpret_cast<float*>(sound->data[0]);
            for (int i = 0; i < count; ++i)
                out[i] = static_cast<float>(waiting[static_cast<std::size_t>(i)]) / 32768.0f;
        }
        waiting.erase(waiting.begin(), waiting.begin() + count);
        sound->pts = static_cast<int64_t>(samplesWritten);
        samplesWritten += static_cast<uint64_t>(count);
        return Encode(audio, audioStream, sound, error);
    }

    // "frames written of how many, time left", in place, on each whole
    // percent.
    void Progress() {
        if (!setup.progress || setup.expectedRefreshes == 0) return;
        // A run longer than expected raises the total with it, so the percentage stays within 100
        // and the subtraction below cannot wrap.
        uint64_t total = std::max(setup.expectedRefreshes, framesWritten);
        int percent = static_cast<int>(framesWritten * 100 / total);
        if (percent == lastProgressPercent) return;
        lastProgressPercent = percent;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Average time per frame so far, times the frames left. WriteFrame counts the frame before
        // calling, so the divisor is at least 1.
        double left = seconds / static_cast<double>(framesWritten) * static_cast<double>(total - framesWritten);
        std::fprintf(stderr, "\rwallview-replay: %s: frame %llu of %llu at most, %.0f s left   ",
                     Printable(setup.path).c_str(), static_cast<unsigned long long>(framesWritten),
                     static_cast<unsigned long long>(total), left);
    }
};

VideoWriter::VideoWriter() = default;
// Defined here, where Encoding is complete, because unique_ptr needs the whole type to delete it.
VideoWriter::~VideoWriter() = default;

// Rounds down: at 70 Hz, 14285 us is still refresh 0 and 14286 us is refresh 1.
uint64_t VideoWriter::RefreshAt(uint64_t timeUs) { return timeUs * machine::RefreshHz / 1000000u; }

// Rounds up: 125 us is exactly sample 6, and 126 us gives 7.
uint64_t VideoWriter::SampleAt(uint64_t timeUs) {
    return (timeUs * static_cast<uint64_t>(SampleRate) + 999999u) / 1000000u;
}

bool VideoWriter::Open(const VideoSetup& setup, std::string& error) {
    // What goes wrong is said in our own one line.
    av_log_set_level(AV_LOG_QUIET);
    // A video still open from an earlier call is dropped here, its temporary file with it.
    encoding_ = std::make_unique<Encoding>();
    Encoding& e = *encoding_;
    e.setup = setup;
    e.kind = KindOf(setup.path);
    if (e.kind == nullptr) {
        error = "cannot write " + setup.path + ": a video's name ends in .mkv, .mp4 or .webm";
        encoding_.reset();
        return false;
    }
    // Being beside the final name keeps the file on the same file system, which the rename in
    // Finish needs.
    e.fd = CreateTemporaryBeside(setup.path, e.temp, error);
    RemoveOnSecondBreak(e.temp.c_str());
    e.started = std::chrono::steady_clock::now();
    bool started = e.fd >= 0 && e.Start(error);
    if (!started) encoding_.reset();
    return started;
}

bool VideoWriter::Picture(uint64_t refresh, const uint8_t* pixels, const uint8_t* dac, std::string& error) {
    if (!encoding_) return false;
    Encoding& e = *encoding_;
    bool done = e.FramesBefore(refresh, error);
    // A second picture for a refresh already written is ignored, and the first one stands.
    if (done && e.framesWritten < refresh) {
        Rgb8 colours[DacEntries];
        ColourTableToRgb8(dac, colours);
        uint32_t words[DacEntries];
        for (uint32_t i = 0; i < DacEntries; ++i) {
            // Blue in the low byte gives the bytes blue, green, red, 0 in memory on a
            // little-endian machine, which is BGR0.
            words[i] = static_cast<uint32_t>(colours[i].blue) | static_cast<uint32_t>(colours[i].green) << 8 |
                       static_cast<uint32_t>(colours[i].red) << 16;
        }
        uint32_t* corner = e.rgb.data() +
                           static_cast<std::size_t>(e.place.y) * static_cast<std::size_t>(e.setup.width) +
                           static_cast<std::size_t>(e.place.x);
        e.scaler.Draw(pixels, words, reinterpret_cast<uint8_t*>(corner),
                      static_cast<std::ptrdiff_t>(e.setup.width) * 4);
        e.havePicture = true;
        done = e.WriteFrame(error);
    }
    if (!done) encoding_.reset();
    return done;
}

// Samples up to the change are generated at the old frequency before hz is replaced; the other
// order would move the change back to the last sample made.
bool VideoWriter::Tone(uint64_t timeUs, uint16_t frequencyHz, std::string& error) {
    if (!encoding_) return false;
    Encoding& e = *encoding_;
    if (frequencyHz == e.hz) return true;
    bool done = e.SoundUntil(SampleAt(timeUs), error);
    e.hz = frequencyHz;
    if (!done) encoding_.reset();
    return done;
}

// Fills in the remaining frames and sound, sends the last short sound frame, then drains both
// encoders with a null frame before the trailer. An end at one second gives refresh 70, so 70
// frames in all at 70 Hz.
bool VideoWriter::Finish(uint64_t endUs, std::string& error) {
    if (!encoding_) return false;
    Encoding& e = *encoding_;
    bool done = e.FramesBefore(RefreshAt(endUs) + 1, error) && e.SoundUntil(SampleAt(endUs), error) &&
                (e.waiting.empty() || e.WriteSound(static_cast<int>(e.waiting.size()), error)) &&
                e.Encode(e.video, e.videoStream, nullptr, error) && e.Encode(e.audio, e.audioStream, nullptr, error);
    if (done) {
        int code = av_write_trailer(e.format);
        e.headerWritten = false;
        // Pushes out what the io buffer still holds, so that the check below sees the last write
        // too.
        avio_flush(e.io);
        if (code < 0 || e.writeErrno != 0 || e.io->error < 0) done = e.FailAv(code < 0 ? code : e.io->error, error);
    }
    // EINVAL and EROFS mean that the file does not support syncing, not that data was lost.
    if (done && ::fsync(e.fd) != 0 && errno != EINVAL && errno != EROFS) done = e.Fail(std::strerror(errno), error);
    if (done) {
        int code = ::close(e.fd);
        // Cleared even when close fails, so the destructor does not close the descriptor again.
        e.fd = -1;
        if (code != 0) done = e.Fail(std::strerror(errno), error);
    }
    RemoveOnSecondBreak(nullptr);
    // Replaces an existing file of that name in one step, and only after the data has been written
    // and closed.
    if (done && ::rename(e.temp.c_str(), e.setup.path.c_str()) != 0) done = e.Fail(std::strerror(errno), error);
    if (done) e.temp.clear();
    if (e.setup.progress && e.lastProgressPercent >= 0) std::fputc('\n', stderr);
    encoding_.reset();
    return done;
}

void VideoWriter::Abandon() { encoding_.reset(); }
