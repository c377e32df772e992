/*
 * Gives raw bytes to the server's picture check as an uploaded file part and checks its verdict. A
 * JPEG, PNG or GIF verdict must match the content type served for the bytes, and any other verdict
 * must come with a refusal reason. The bytes are also decoded with the app's image source, and a
 * first image that decodes must not have been refused.
 */
#include "uploads/UploadedPictureFuzzCheck.h"

#include "ImageIO/CGImageSource.h"
#include "server/UploadedPicture.h"

std::string uploadedPictureFuzzCheck(const uint8_t* data, size_t size) {
  using zept::server::PictureVerdict;
  zept::server::RecordedRequest::FilePart part;
  part.content.assign(reinterpret_cast<const char*>(data), size);
  part.size = size;
  const PictureVerdict verdict = zept::server::checkPicture(part);
  const std::string served = zept::server::pictureContentType(part.content);
  const bool taken = verdict == PictureVerdict::JPEG || verdict == PictureVerdict::PNG ||
                     verdict == PictureVerdict::GIF;
  if (taken) {
    const char* type = verdict == PictureVerdict::JPEG  ? "image/jpeg"
                       : verdict == PictureVerdict::PNG ? "image/png"
                                                        : "image/gif";
    if (served != type) return "taken as " + std::string(type) + ", served as " + served;
  } else if (zept::server::pictureRefusal(verdict).empty()) {
    return "refused without a reason";
  }
  auto source = CGImageSource::createWithData(part.content);
  // A source with no images, or whose first image fails to decode, leaves a refusal unchallenged.
  if (source && source->count() > 0 && source->createImageAtIndex(0) && !taken)
    return "a picture the app shows is refused";
  return {};
}
