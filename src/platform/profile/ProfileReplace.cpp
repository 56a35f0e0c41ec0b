/*
 * Streams the old text into a replacement file, copying the bytes between edits in chunks and
 * writing each insert where its cut range was. Byte-for-byte and UTF-8 files go out as they are
 * read, while UTF-16 text is first gathered in memory and encoded whole. The target changes only
 * in the final commit.
 */
#include "platform/profile/ProfileReplace.h"

#include <algorithm>
#include <functional>

namespace tobarin {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// Hands the old text's bytes from `from` up to `to` (to the end when to is null) to out; a text
// that ends before `to` fails the copy.
bool CopyRange(const ProfileSource& source, std::uint64_t from, const std::uint64_t* to,
               const std::function<bool(const char*, std::size_t)>& out, std::vector<char>& buffer) {
    std::uint64_t offset = from;
    for (;;) {
        std::size_t want = buffer.size();
        if (to != nullptr) {
            if (offset >= *to) return true;
            if (*to - offset < want) want = static_cast<std::size_t>(*to - offset);
        }
        const std::int64_t n = source.readAt(offset, buffer.data(), want);
        if (n < 0) return false;
        if (n == 0) return to == nullptr;
        if (!out(buffer.data(), static_cast<std::size_t>(n))) return false;
        offset += static_cast<std::uint64_t>(n);
    }
}

bool WriteEditedText(const ProfileSource& source, const std::vector<ProfileEdit>& edits,
                     const std::function<bool(const char*, std::size_t)>& out) {
    std::vector<char> buffer(kCopyChunk);
    std::uint64_t position = 0;
    for (const ProfileEdit& edit : edits) {
        // After an edit of [10, 20), a cut at 15 fails here and a cut at 20 is accepted. Earlier
        // parts have already gone to out by then, so the caller must drop that output.
        if (edit.cut < position || edit.resume < edit.cut) return false;
        if (!CopyRange(source, position, &edit.cut, out, buffer)) return false;
        if (!out(edit.insert.data(), edit.insert.size())) return false;
        position = edit.resume;
    }
    return CopyRange(source, position, nullptr, out, buffer);
}

}  // namespace

bool ReplaceProfileFile(const std::string& target, profile_files::File& oldFile, const ProfileSource& oldText,
                        ProfileEncoding encoding, std::vector<ProfileEdit> edits) {
    // A pure insertion at 10 must come before a cut of [10, 20), or the overlap check would refuse
    // it; stability keeps several insertions at one offset in the caller's order.
    std::stable_sort(edits.begin(), edits.end(), [](const ProfileEdit& a, const ProfileEdit& b) {
        return a.cut != b.cut ? a.cut < b.cut : a.resume < b.resume;
    });
    profile_files::Replacement replacement;
    if (!replacement.create(target)) return false;
    // The mark is written apart from the text, so oldText must begin after it.
    if (encoding == ProfileEncoding::Utf8WithMark && !replacement.write(kUtf8Mark, kUtf8MarkSize)) return false;
    if (encoding == ProfileEncoding::Bytes || encoding == ProfileEncoding::Utf8WithMark) {
        const auto out = [&](const char* data, std::size_t size) { return replacement.write(data, size); };
        if (!WriteEditedText(oldText, edits, out)) return false;
    } else {
        std::string text;
        const auto out = [&](const char* data, std::size_t size) {
            text.append(data, size);
            return true;
        };
        if (!WriteEditedText(oldText, edits, out)) return false;
        const std::string encoded = EncodeUtf16Profile(text, encoding);
        if (!replacement.write(encoded.data(), encoded.size())) return false;
    }
    // On Windows commit closes oldFile, so all reading through oldText must be done by now.
    return replacement.commit(oldFile);
}

}  // namespace tobarin
