#pragma once
// A recorder over the pictures' platform image calls: every call and its
// arguments as a line of text, the handles it made that are still live,
// and the releases of handles it never made or already released (images
// the pictures must not release: the system state's captures, or their
// own handles twice). The calls still reach the platform.
#include "picture/picture_graphics.h"

#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

class RecordingPictureGraphics : public PictureGraphics {
public:
    RecordingPictureGraphics() { SetPictureGraphics(this); }
    ~RecordingPictureGraphics() override { SetPictureGraphics(nullptr); }
    RecordingPictureGraphics(const RecordingPictureGraphics&) = delete;
    RecordingPictureGraphics& operator=(const RecordingPictureGraphics&) = delete;

    int CreateImageFromFileImage(const void* bytes, int64_t count) override
    {
        return Made("CreateImageFromFileImage " + std::to_string(count),
                    PictureGraphics::CreateImageFromFileImage(bytes, count));
    }
    int RecreateImageFromFileImage(const void* bytes, int64_t count, int image) override
    {
        Note("RecreateImageFromFileImage " + std::to_string(count) + " " + std::to_string(image));
        return PictureGraphics::RecreateImageFromFileImage(bytes, count, image);
    }
    int LoadImageFile(std::string_view path) override
    {
        return Made("LoadImageFile " + std::string(path), PictureGraphics::LoadImageFile(path));
    }
    int ReloadImageFile(std::string_view path, int image) override
    {
        Note("ReloadImageFile " + std::string(path) + " " + std::to_string(image));
        return PictureGraphics::ReloadImageFile(path, image);
    }
    int CreateSubImage(int x, int y, int width, int height, int source) override
    {
        return Made("CreateSubImage " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                        " " + std::to_string(height) + " " + std::to_string(source),
                    PictureGraphics::CreateSubImage(x, y, width, height, source));
    }
    int CreateImageFromPixelBuffer(int buffer) override
    {
        return Made("CreateImageFromPixelBuffer " + std::to_string(buffer),
                    PictureGraphics::CreateImageFromPixelBuffer(buffer));
    }
    int ReleaseHandle(int image) override
    {
        Note("ReleaseHandle " + std::to_string(image));
        if (live.erase(image) == 0) ++foreignReleases;
        return PictureGraphics::ReleaseHandle(image);
    }
    int CountImageHandles() override
    {
        return fakeHandleCount ? *fakeHandleCount : PictureGraphics::CountImageHandles();
    }
    int EnableMaskLayer(int on) override
    {
        Note("EnableMaskLayer " + std::to_string(on));
        return PictureGraphics::EnableMaskLayer(on);
    }

    // Drawing calls are logged too ("DrawImage x y image transparent" ...),
    // so map tests can read what reached the screen and in which order.
    int SelectBlendMode(int mode, int value) override
    {
        Note("SelectBlendMode " + Join({mode, value}));
        return PictureGraphics::SelectBlendMode(mode, value);
    }
    int SetColourMultiplier(int red, int green, int blue) override
    {
        Note("SetColourMultiplier " + Join({red, green, blue}));
        return PictureGraphics::SetColourMultiplier(red, green, blue);
    }
    int DrawImage(int x, int y, int image, int transparent) override
    {
        Note("DrawImage " + Join({x, y, image, transparent}));
        return PictureGraphics::DrawImage(x, y, image, transparent);
    }
    int DrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image, int transparent) override
    {
        Note("DrawImagePart " + Join({x, y, srcX, srcY, width, height, image, transparent}));
        return PictureGraphics::DrawImagePart(x, y, srcX, srcY, width, height, image, transparent);
    }
    int DrawImageStretched(int x1, int y1, int x2, int y2, int image, int transparent) override
    {
        Note("DrawImageStretched " + Join({x1, y1, x2, y2, image, transparent}));
        return PictureGraphics::DrawImageStretched(x1, y1, x2, y2, image, transparent);
    }

    // The lines logged that begin with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

    std::vector<std::string> log;
    std::set<int> live;
    int foreignReleases = 0;
    std::optional<int> fakeHandleCount;

private:
    static std::string Join(std::initializer_list<int> values)
    {
        std::string out;
        for (int v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    void Note(std::string line) { log.push_back(std::move(line)); }
    int Made(std::string line, int handle)
    {
        Note(line + " -> " + std::to_string(handle));
        if (handle != -1) live.insert(handle);
        return handle;
    }
};
