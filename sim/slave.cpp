/*
 * Takes each request that a transport has decoded and picks the relay that answers its unit,
 * unless the request is a serial broadcast. It then asks the FaultInjector how to misbehave and
 * builds the reply PDU inside that relay's lock. Broadcasts, unknown units and relays that are
 * restarting leave the answer at kNone, so the transport sends nothing back.
 */
#include "slave.h"

#include <cstdio>

#include "framing.h"

namespace qav::sim {

Slave::Slave(SharedRelay& relay, FaultInjector& faults, bool verbose)
    : Slave(std::vector<SharedRelay*>{&relay}, faults, verbose) {}

Slave::Slave(std::vector<SharedRelay*> relays, FaultInjector& faults, bool verbose)
    : relays_(std::move(relays)), faults_(faults), verbose_(verbose) {}

SharedRelay* Slave::Addressed(Transport transport, uint8_t unit) const {
    const bool serial = transport == Transport::kSerial;
    for (std::size_t i = 0; i < relays_.size(); ++i) {
        const bool answering = relays_[i]->With([&](Relay& relay) {
            // Relays are tried in order and the first match wins, so two relays with the same
            // address leave the later one unreachable; kAnyUnit reaches only the first relay, and
            // only over TCP.
            return relay.Answering() && (unit == relay.Address() || (!serial && i == 0 && unit == kAnyUnit));
        });
        if (answering) {
            return relays_[i];
        }
    }
    return nullptr;
}

void Slave::Handle(Transport transport, uint8_t unit, std::span<const uint8_t> request, Answer& answer) {
    answer.kind = Answer::Kind::kNone;
    answer.corrupt = false;
    const bool serial = transport == Transport::kSerial;
    if (serial && unit == 0) {
        // Of broadcast requests, only single writes are carried out. Each relay's result
        // overwrites answer.pdu, but kind stays kNone, so no reply is sent.
        if (!request.empty() && request[0] == link::kWriteSingle) {
            for (SharedRelay* shared : relays_) {
                shared->With([&](Relay& relay) {
                    if (relay.Answering()) {
                        AnswerRequest(relay, request, answer.pdu);
                    }
                });
            }
        }
        return;
    }
    SharedRelay* const addressed = Addressed(transport, unit);
    if (addressed == nullptr) {
        return;
    }
    // A fault is drawn only for requests that some relay answers, so broadcasts and unknown units
    // use up no fault decision.
    const Fault fault = faults_.Decide(!serial);
    switch (fault) {
        case Fault::kSilent:
        case Fault::kDrop:
            break;
        case Fault::kClose:
            answer.kind = Answer::Kind::kClose;
            break;
        case Fault::kException:
            MakeException(request.empty() ? 0 : request[0],
                          static_cast<ExceptionCode>(faults_.Settings().exceptionCode), answer.pdu);
            answer.kind = Answer::Kind::kReply;
            break;
        case Fault::kCorrupt:
        case Fault::kNone:
            addressed->With([&](Relay& relay) { AnswerRequest(relay, request, answer.pdu); });
            // A request that produces an empty PDU is left unanswered.
            answer.kind = answer.pdu.size > 0 ? Answer::Kind::kReply : Answer::Kind::kNone;
            answer.corrupt = fault == Fault::kCorrupt;
            break;
    }
    if (verbose_) {
        Log(transport, unit, request, answer, fault);
    }
}

void Slave::Log(Transport transport, uint8_t unit, std::span<const uint8_t> request, const Answer& answer,
                Fault fault) const {
    // These names are indexed by the Fault value, so their order must follow the order of the
    // enum.
    static constexpr const char* kFaultNames[] = {"",           " (silent)",    " (dropped)",
                                                  " (closing)", " (exception)", " (corrupted)"};
    const unsigned function = request.empty() ? 0 : request[0];
    // The register is the big-endian word after the function code, the first field of the read and
    // write requests.
    const unsigned reg = request.size() >= 3 ? unsigned(request[1] << 8 | request[2]) : 0;
    const char* what = answer.kind != Answer::Kind::kReply           ? "no reply"
                       : (answer.pdu.bytes[0] & link::kExceptionBit) ? "exception"
                                                                     : "reply";
    std::fprintf(stderr, "%s unit %u function %02X register %u: %s%s\n",
                 transport == Transport::kTcp ? "tcp" : "serial", unsigned{unit}, function, reg, what,
                 kFaultNames[static_cast<int>(fault)]);
}

}  // namespace qav::sim
