/*
 * Parses and runs the control commands. Execute splits off an optional @ADDRESS prefix to choose
 * the relay, and Dispatch finds the handler by name in a fixed table. Each handler reads its own
 * arguments from the shared stream through Number, Real, More and TakeAll, which throw
 * CommandError on missing or out-of-range input. Relay state is reached only inside
 * SharedRelay::With callbacks, fault settings go to the FaultInjector, and connection actions go
 * to the TcpServer when there is one. Execute turns each CommandError into an "error: ..." answer,
 * so a line gets exactly one answer.
 */
#include "controller.h"

#include <cstdio>
#include <stdexcept>

#include "register_map.h"
#include "tcp_server.h"

namespace qav::sim {
namespace {

// The only exception type Execute catches; anything else thrown while a command runs passes out of
// Execute.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads one whitespace-separated token. The value must use the whole token and lie within [min,
// max], or a CommandError names the argument.
long Number(std::istringstream& args, const char* what, long min, long max) {
    std::string token;
    if (!(args >> token)) {
        throw CommandError(std::string("missing ") + what);
    }
    std::size_t used = 0;
    long value = 0;
    try {
        // Base 0 accepts decimal, hex and octal: "16", "0x10" and "020" all give 16.
        value = std::stol(token, &used, 0);
    } catch (const std::exception&) {
        // A token with no digits, or one beyond the range of long, makes stol throw; zeroing
        // `used` turns that into the same "bad" error.
        used = 0;
    }
    // Trailing junk is refused: "12abc" leaves used=2 of 5.
    if (used != token.size() || value < min || value > max) {
        throw CommandError(std::string("bad ") + what + " '" + token + "'");
    }
    return value;
}

double Real(std::istringstream& args, const char* what, double min, double max) {
    std::string token;
    if (!(args >> token)) {
        throw CommandError(std::string("missing ") + what);
    }
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(token, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Written as a negated range test so "nan", which stod accepts, fails both comparisons and is
    // refused.
    if (used != token.size() || !(value >= min && value <= max)) {
        throw CommandError(std::string("bad ") + what + " '" + token + "'");
    }
    return value;
}

bool More(std::istringstream& args) {
    // Skips whitespace and reports whether any argument text is left; it decides optional
    // arguments and the trailing-argument check in Execute.
    args >> std::ws;
    return !args.eof();
}

// True, and the word taken, when the next argument is "all".
bool TakeAll(std::istringstream& args) {
    // The saved position lets a word other than "all" be put back for Number to read. clear() is
    // needed because a read that hits the end sets failbit, and seekg does nothing while failbit
    // is set.
    const auto position = args.tellg();
    std::string word;
    if (args >> word && word == "all") {
        return true;
    }
    args.clear();
    args.seekg(position);
    return false;
}

// Turns the relay's exception code into a command error: an illegal address becomes "no such
// register", and any other non-none code becomes "value refused".
void Expect(ExceptionCode code) {
    if (code == ExceptionCode::kIllegalAddress) {
        throw CommandError("no such register");
    }
    if (code != ExceptionCode::kNone) {
        throw CommandError("value refused");
    }
}

const char* MotorName(MotorState state) {
    switch (state) {
        case MotorState::kStopped:
            return "stopped";
        case MotorState::kStarting:
            return "starting";
        case MotorState::kRunning:
            return "running";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// Formats into a 512-byte stack buffer; snprintf truncates longer output to 511 characters.
std::string Format(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

Controller::Controller(SharedRelay& relay, FaultInjector& faults, TcpServer* tcp)
    : Controller(std::vector<SharedRelay*>{&relay}, faults, tcp) {}

// relay_ starts as front(), so the list needs at least one relay.
Controller::Controller(std::vector<SharedRelay*> relays, FaultInjector& faults, TcpServer* tcp)
    : relays_(std::move(relays)), relay_(relays_.front()), faults_(faults), tcp_(tcp) {}

const char* Controller::Help() {
    return "Control commands (one a line; the answer is one line, \"ok ...\" or \"error: ...\"). With\n"
           "several relays a command acts on the first unless it starts with @ADDRESS (\"@3 trip 12\"):\n"
           "  state                       motor, status, alarms, main values, clock, journal\n"
           "  get REG [COUNT]             read registers as a master would (no exceptions)\n"
           "  set REG VALUE               force a register: parameters take any value, the clock a BCD\n"
           "                              field, 903 acts as a command; read-only registers hold the value\n"
           "  release REG|all             let forced read-only registers follow the relay again\n"
           "  stick REG | unstick REG     parameter REG acknowledges a master's writes without taking the\n"
           "                              value (a worn memory cell), or takes them again\n"
           "  start | stop                the front panel's start and stop (no remote permission needed)\n"
           "  reset | restart             as commands 55 and 88\n"
           "  alarm BIT [VALUE]           raise alarm bit 0-31 with its value and a journal entry\n"
           "  trip BIT [VALUE]            the same, and stop the motor\n"
           "  clear BIT|all               clear alarm bits without a reset\n"
           "  supply VOLTS                nominal line voltage (default 400)\n"
           "  frequency HZ                mains frequency (default 50)\n"
           "  load SHARE                  running current as a share of the rated current (default 0.9)\n"
           "  insulation MOHM             insulation resistance (default 250)\n"
           "  ambient CELSIUS             ambient temperature (default 20)\n"
           "  sensor 1|2 ok|short|break   temperature sensor faults\n"
           "  input on|off                the external input (status bit 8)\n"
           "  drop SHARE                  share 0-1 of requests left unanswered\n"
           "  corrupt SHARE               share of serial replies with a wrong CRC/LRC\n"
           "  exception SHARE [CODE]      share answered with exception CODE (default 4)\n"
           "  close [SHARE]               close every TCP connection now, or set the share of requests\n"
           "                              answered by closing the connection\n"
           "  silence SECONDS             answer nothing for that long from now\n"
           "  delay MS                    fixed delay before every reply\n"
           "  faults                      the fault settings\n"
           "  quit                        end the simulator\n";
}

std::string Controller::Execute(std::string_view line) {
    Args args{std::string(line)};
    std::string name;
    if (!(args >> name)) {
        return "error: empty command";
    }
    // Reset on every line, so an @ADDRESS choice lasts only for its own command.
    relay_ = relays_.front();
    try {
        // The prefix must be its own word: "@3 trip 12" works, while "@3trip" tries to read
        // "3trip" as the address and fails.
        if (name.starts_with('@')) {
            relay_ = Addressed(name.substr(1));
            if (!(args >> name)) {
                return "error: missing command";
            }
        }
        std::string answer = Dispatch(name, args);
        // Checked after the handler has run, so surplus text is reported but the command's effect
        // stays: "set 5 1 x" answers an error with register 5 already forced.
        if (More(args)) {
            return "error: unexpected arguments";
        }
        return answer;
    } catch (const CommandError& e) {
        return std::string("error: ") + e.what();
    }
}

SharedRelay* Controller::Addressed(const std::string& address) const {
    Args args{address};
    // The address accepts the same number forms as other arguments, within 1-247, so "@0x03"
    // selects address 3.
    const long wanted = Number(args, "address", 1, 247);
    for (SharedRelay* relay : relays_) {
        // Each relay's address is read inside its own With call; if two relays share an address,
        // the first in the list wins.
        if (relay->With([](Relay& r) { return r.Address(); }) == wanted) {
            return relay;
        }
    }
    throw CommandError("no relay at address " + address);
}

std::string Controller::Dispatch(const std::string& name, Args& args) {
    struct Command {
        const char* name;
        Handler handler;
    };
    // Several names share one handler, which tells them apart by the name it receives. The lookup
    // compares strings in table order.
    static constexpr Command kCommands[] = {
        {"help", &Controller::HelpText},    {"state", &Controller::State},
        {"get", &Controller::Get},          {"set", &Controller::Set},
        {"release", &Controller::Release},  {"stick", &Controller::Stick},
        {"unstick", &Controller::Stick},    {"start", &Controller::Motor},
        {"stop", &Controller::Motor},       {"reset", &Controller::Reset},
        {"restart", &Controller::Reset},    {"alarm", &Controller::Alarm},
        {"trip", &Controller::Alarm},       {"clear", &Controller::Clear},
        {"supply", &Controller::Plant},     {"frequency", &Controller::Plant},
        {"load", &Controller::Plant},       {"insulation", &Controller::Plant},
        {"ambient", &Controller::Plant},    {"sensor", &Controller::Sensor},
        {"input", &Controller::Input},      {"drop", &Controller::SetFault},
        {"corrupt", &Controller::SetFault}, {"exception", &Controller::SetFault},
        {"close", &Controller::SetFault},   {"silence", &Controller::SetFault},
        {"delay", &Controller::SetFault},   {"faults", &Controller::ShowFaults},
        {"quit", &Controller::Quit},
    };
    for (const Command& command : kCommands) {
        if (name == command.name) {
            return (this->*command.handler)(name, args);
        }
    }
    throw CommandError("unknown command '" + name + "' (try help)");
}

std::string Controller::HelpText(const std::string&, Args&) {
    std::string text = Help();
    // Newlines become spaces so the whole list fits the one-line answer format.
    for (char& c : text) {
        c = c == '\n' ? ' ' : c;
    }
    return "ok " + text;
}

std::string Controller::Reset(const std::string& name, Args&) {
    // "reset" clears the alarms; "restart" restarts the relay.
    relay_->With([&](Relay& relay) { name == "reset" ? relay.ResetAlarms() : relay.Restart(); });
    return "ok";
}

std::string Controller::Quit(const std::string&, Args&) {
    // Only sets the flag; RunLines checks QuitRequested after each line and ends the channel.
    quit_ = true;
    return "ok";
}

std::string Controller::State(const std::string&, Args&) {
    // A missing TCP server counts as 0 connections.
    const std::size_t connections = tcp_ != nullptr ? tcp_->Connections() : 0;
    return relay_->With([&](Relay& relay) {
        const CivilTime& t = relay.Clock().Now();
        const Measurements& m = relay.Measured();
        // heat is printed as a percentage of kHeatFull and truncated: half of kHeatFull prints
        // heat=50.
        return Format(
            "ok motor=%s answering=%d address=%u status=0x%04X alarms=0x%08X i1=%u u_ab=%u heat=%u "
            "clock=%04u-%02u-%02uT%02u:%02u:%02u journal=%zu newest=%u connections=%zu",
            MotorName(relay.Motor()), relay.Answering() ? 1 : 0, unsigned{relay.Address()},
            unsigned{relay.Value(reg::kStatus)}, relay.Alarms(), unsigned{relay.Value(reg::kPhaseCurrent1)},
            unsigned{relay.Value(reg::kLineVoltageAB)}, static_cast<unsigned>(m.heat * 100 / kHeatFull),
            t.year, t.month, t.day, t.hour, t.minute, t.second, relay.AlarmJournal().Count(),
            unsigned{relay.AlarmJournal().NewestIndex()}, connections);
    });
}

std::string Controller::Get(const std::string&, Args& args) {
    const auto first = static_cast<uint16_t>(Number(args, "register", 0, 0xFFFF));
    // COUNT defaults to 1 and is capped at kMaxReadCount, the size of the stack buffer `words`.
    const auto count =
        More(args) ? static_cast<uint16_t>(Number(args, "count", 1, kMaxReadCount)) : uint16_t{1};
    uint16_t words[kMaxReadCount];
    // An exception from Read becomes a command error, so no values are printed for a partly valid
    // range.
    Expect(relay_->With([&](Relay& relay) { return relay.Read(first, count, words); }));
    std::string answer = "ok";
    // One decimal number per register, after "ok": three registers answer like "ok 1 0 42".
    for (uint16_t i = 0; i < count; ++i) {
        answer += ' ' + std::to_string(words[i]);
    }
    return answer;
}

std::string Controller::Set(const std::string&, Args& args) {
    const auto reg = static_cast<uint16_t>(Number(args, "register", 0, 0xFFFF));
    // Accepts -32768 to 65535 so a signed value can be given; the cast keeps 16 bits, so -1 is
    // stored as 65535.
    const long value = Number(args, "value", -32768, 0xFFFF);
    Expect(relay_->With([&](Relay& relay) { return relay.Set(reg, static_cast<uint16_t>(value)); }));
    return "ok";
}

std::string Controller::Stick(const std::string& name, Args& args) {
    const auto reg = static_cast<uint16_t>(Number(args, "register", 0, 0xFFFF));
    // "stick" passes true and "unstick" false.
    relay_->With([&](Relay& relay) { relay.Stick(reg, name == "stick"); });
    return "ok";
}

std::string Controller::Release(const std::string&, Args& args) {
    // "all" is tried first; any other word is put back and read as a register number.
    if (TakeAll(args)) {
        relay_->With([](Relay& relay) { relay.ReleaseAll(); });
        return "ok";
    }
    const auto reg = static_cast<uint16_t>(Number(args, "register", 0, 0xFFFF));
    relay_->With([&](Relay& relay) { relay.Release(reg); });
    return "ok";
}

std::string Controller::Motor(const std::string& name, Args&) {
    const bool start = name == "start";
    // Both act as the local front panel; a false return from Start or Stop becomes the error
    // below.
    const bool done = relay_->With([&](Relay& relay) {
        return start ? relay.Start(CommandSource::kLocal) : relay.Stop(CommandSource::kLocal);
    });
    if (!done) {
        throw CommandError(start ? "the relay does not start the motor (rated current 0, alarm standing, "
                                   "restarting or already on)"
                                 : "the motor is not on");
    }
    return "ok";
}

std::string Controller::Alarm(const std::string& name, Args& args) {
    const bool trip = name == "trip";
    const auto bit = static_cast<uint8_t>(Number(args, "alarm bit", 0, 31));
    // VALUE defaults to 0. Trip and alarm differ only in the flag passed to RaiseAlarm.
    const auto value = More(args) ? static_cast<uint16_t>(Number(args, "value", 0, 0xFFFF)) : uint16_t{0};
    relay_->With([&](Relay& relay) { relay.RaiseAlarm(bit, value, trip); });
    return "ok";
}

std::string Controller::Clear(const std::string&, Args& args) {
    if (TakeAll(args)) {
        relay_->With([](Relay& relay) {
            // "all" clears bits 0 to 31 one at a time inside a single With call.
            for (uint8_t bit = 0; bit < 32; ++bit) {
                relay.ClearAlarm(bit);
            }
        });
        return "ok";
    }
    const auto bit = static_cast<uint8_t>(Number(args, "alarm bit", 0, 31));
    relay_->With([&](Relay& relay) { relay.ClearAlarm(bit); });
    return "ok";
}

std::string Controller::Plant(const std::string& name, Args& args) {
    // The argument is parsed inside the callback, and a bad value throws before the field is
    // assigned, so the plant keeps its earlier setting.
    relay_->With([&](Relay& relay) {
        PlantInputs& plant = relay.Plant();
        if (name == "supply") {
            plant.supplyVolts = Real(args, "voltage", 0, 1000);
        } else if (name == "frequency") {
            plant.frequencyHz = Real(args, "frequency", 0, 100);
        } else if (name == "load") {
            plant.load = Real(args, "load", 0, 20);
        } else if (name == "insulation") {
            plant.insulationMegaohm = Real(args, "resistance", 0, 6000);
        } else {
            plant.ambientCelsius = Real(args, "temperature", -60, 200);
        }
    });
    return "ok";
}

std::string Controller::Sensor(const std::string&, Args& args) {
    // Sensors are numbered 1 and 2 in the command and stored at index 0 and 1.
    const auto sensor = static_cast<std::size_t>(Number(args, "sensor", 1, 2));
    std::string state;
    // A missing word leaves `state` empty, which fails the check below.
    args >> state;
    SensorFault fault = SensorFault::kNone;
    if (state == "short") {
        fault = SensorFault::kShort;
    } else if (state == "break") {
        fault = SensorFault::kBreak;
    } else if (state != "ok") {
        throw CommandError("sensor state must be ok, short or break");
    }
    relay_->With([&](Relay& relay) { relay.SensorFaults()[sensor - 1] = fault; });
    return "ok";
}

std::string Controller::Input(const std::string&, Args& args) {
    std::string state;
    args >> state;
    if (state != "on" && state != "off") {
        throw CommandError("input state must be on or off");
    }
    relay_->With([&](Relay& relay) { relay.SetExternalInput(state == "on"); });
    return "ok";
}

std::string Controller::SetFault(const std::string& name, Args& args) {
    if (name == "silence") {
        // Silence starts now. Seconds become whole milliseconds by truncation: 1.2345 gives 1234
        // ms.
        const double seconds = Real(args, "seconds", 0, 86400);
        faults_.Silence(FaultInjector::Clock::now(),
                        std::chrono::milliseconds{static_cast<long>(seconds * 1000)});
        return "ok";
    }
    // "close" with no SHARE acts at once and leaves the settings unchanged; with a SHARE it goes
    // on to set closeShare below.
    if (name == "close" && !More(args)) {
        if (tcp_ != nullptr) {
            tcp_->CloseConnections();
        }
        return "ok";
    }
    // Edits a copy of the current settings and writes it back whole, so only the named field
    // changes.
    FaultSettings settings = faults_.Settings();
    if (name == "drop") {
        settings.dropShare = Real(args, "share", 0, 1);
    } else if (name == "corrupt") {
        settings.corruptShare = Real(args, "share", 0, 1);
    } else if (name == "exception") {
        settings.exceptionShare = Real(args, "share", 0, 1);
        // Without CODE, the exception code already in the settings is kept.
        if (More(args)) {
            settings.exceptionCode = static_cast<uint8_t>(Number(args, "exception code", 1, 255));
        }
    } else if (name == "close") {
        settings.closeShare = Real(args, "share", 0, 1);
    } else {
        // Only "delay" reaches this branch; at most 600000 ms, ten minutes.
        settings.responseDelay = std::chrono::milliseconds{Number(args, "delay", 0, 600000)};
    }
    faults_.Update(settings);
    return "ok";
}

std::string Controller::ShowFaults(const std::string&, Args&) {
    const FaultSettings s = faults_.Settings();
    // silent reports whether a silence window covers the present moment.
    return Format("ok drop=%g corrupt=%g exception=%g code=%u close=%g delay_ms=%lld silent=%d", s.dropShare,
                  s.corruptShare, s.exceptionShare, unsigned{s.exceptionCode}, s.closeShare,
                  static_cast<long long>(s.responseDelay.count()),
                  faults_.Silent(FaultInjector::Clock::now()) ? 1 : 0);
}

}  // namespace qav::sim
