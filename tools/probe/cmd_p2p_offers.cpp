// The shared-file records for `qz-probe record` and `qz-probe arg`, and `qz-probe offers`.
#include "probe.hpp"
#include "qz/client/p2p/p2p_offers.hpp"
#include "records.hpp"

#include <iostream>

namespace qz::probe {
namespace {

namespace p2p = qz::client::p2p;

// Makes both records available to the record and arg commands under the quoted names.
const RecordRegistrar<p2p::SharedFile> shared_file{"SharedFile"};
const RecordRegistrar<p2p::UploadTarget> upload_target{"UploadTarget"};

const Registrar offers{"offers", "— reads stdin as an offers file, prints it written back",
                       [](Args args) {
                           if (!args.empty())
                               return usage("offers");
                           // Reading and writing can each fail, with a message of its own; in both
                           // cases nothing reaches stdout.
                           auto got = p2p::read_offers(read_stdin());
                           if (!got)
                               return fail(got.error().to_string());
                           // Copies the entries into the container that write_offers takes. The
                           // output is thus built from the parsed entries and not from the input
                           // text.
                           const p2p::OfferList list(got->begin(), got->end());
                           auto text = p2p::write_offers(list);
                           if (!text)
                               return fail(text.error().to_string());
                           std::cout << *text << '\n';
                           return int{kOk};
                       }};

} // namespace
} // namespace qz::probe
