// Told when the mail composer a screen opened (the screen openers' mail share) is done, with the
// composer's result code (0: cancelled).  Implemented by the screens that share by mail.
// Main thread only.
#pragma once

class SendMailDelegate {
 public:
  static constexpr int kCancelled = 0;

  virtual ~SendMailDelegate() = default;
  virtual void sendEmailOver(int /*result*/) {}
};
