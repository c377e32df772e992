// libFuzzer entry point for the outbox's mail writer.
#include "FuzzEntry.h"
#include "mail/MailMessageFuzzCheck.h"

ZEPT_FUZZ_TARGET("mail_message_fuzzer", mailMessageFuzzCheck)
