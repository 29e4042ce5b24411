#include "api/api_connection.h"
#include "api/api_protocol.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace kavio {
namespace {

TEST(ApiProtocol, FixedLines)
{
    EXPECT_EQ(ApiGreetingLine(), "Hello. This is \"Kavio 1.32\" server...");
    EXPECT_EQ(ApiGoodbyeLine(), "Bye bye at \"Kavio 1.32\". " + std::string(kApiMakerAddress));
}

// Catches a local address other than 127.0.0.1 being trusted, and "*" not matching dots.
TEST(ApiProtocol, Admission)
{
    struct Case {
        const char* address;
        bool acceptOther;
        const char* pattern;
        bool admitted;
    };
    const Case cases[] = {
        {"127.0.0.1", false, "", true},
        {"127.0.0.2", false, "*", false},
        {"192.168.0.5", false, "192.168.*.*", false},
        {"192.168.0.5", true, "192.168.*.*", true},
        {"10.0.0.5", true, "192.168.*.*", false},
        {"192.168.1.20", true, "192.168.*", true},
        {"192.168.1.20", true, "192.168.1.2?", true},
        {"192.168.1.2", true, "192.168.1.2?", false},
        {"127.0.0.2", true, "127.0.0.2", true},
        {"10.0.0.5", true, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdmitClient(c.address, ApiAccess{c.acceptOther, c.pattern}), c.admitted)
            << c.address << " against " << c.pattern << " (other " << c.acceptOther << ")";
    }
}

TEST(ApiProtocol, WireText)
{
    struct Case {
        std::string text;
        std::string wire;
    };
    const Case toWire[] = {
        {"A\r\nB", "A\rB"},
        {"A\r\nB\r\n", "A\rB\r"},
        {"A\nB\rC", "A\rB\rC"},
        {"\r\n\n", "\r\r"},
        {"\x83\x5c\r\n", "\x83\x5c\r"},
    };
    for (const Case& c : toWire)
        EXPECT_EQ(ToWireText(c.text), c.wire) << c.text;

    const Case fromWire[] = {
        {"A\r\nB\r\n", "A\rB\r"},
        {"\r\n\r\n", "\r\r"},
        {"\r\nx", "\rx"},
        {"\x83\x5c\r\n\x83", "\x83\x5c\r\x83"},
        {"", ""},
        {"ab", "ab"},
    };
    for (const Case& c : fromWire)
        EXPECT_EQ(FromWireText(c.wire), c.text) << c.wire;
    EXPECT_EQ(FromWireText(ToWireText("x\r\ny\r\n")), "x\r\ny\r\n");
}

// The reply built from the memo pad's lines is the reply built from its CR LF text.
TEST(ApiProtocol, WireTextOfLinesMatchesTheJoinedText)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {""}, {"A"}, {"A", "B"}, {"A", ""}, {"", "", ""},
        {"ends in CR\r", "next"}, {"x", "last CR\r"}, {"\r", "\r"}, {"\x83\x5c", "\x83"},
    };
    for (const auto& lines : cases) {
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
            joined += (i > 0 ? "\r\n" : "") + lines[i];
        EXPECT_EQ(WireTextOfLines(lines), ToWireText(joined)) << joined;
    }
}

TEST(ApiProtocol, RequestLineSplitsAtFirstSpaceOnly)
{
    struct Case {
        std::string line, name, argument;
    };
    const Case cases[] = {
        {"Noop", "Noop", ""},
        {"Echo x", "Echo", "x"},
        {"Echo  x", "Echo", " x"},
        {"SetText a b ", "SetText", "a b "},
        {" x", "", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const ApiRequest request = ParseRequestLine(c.line);
        EXPECT_EQ(request.name, c.name) << c.line;
        EXPECT_EQ(request.argument, c.argument) << c.line;
    }
}

TEST(ApiProtocol, IntegerReading)
{
    struct Case {
        const char* text;
        long value;
    };
    const Case cases[] = {
        {"12", 12},     {"  7", 7},      {"-3", -3},          {"+4", 4},
        {"abc", 0},     {"", 0},         {"12abc", 0},        {"1 ", 0},
        {"+-5", 0},     {"-", 0},        {"2147483647", 2147483647},
        {"2147483648", 0}, {"99999999999999999999", 0}, {"0x10", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadApiInteger(c.text), c.value) << '"' << c.text << '"';
}

std::vector<std::string> TakeAll(TApiConnection& connection)
{
    std::vector<std::string> lines;
    while (connection.HasRequest())
        lines.push_back(connection.TakeRequest());
    return lines;
}

// Catches execution of a batch before everything received ends with CR LF.
TEST(ApiConnection, RunsOnlyWhenAllReceivedEndsWithCrLf)
{
    using Lines = std::vector<std::string>;
    TApiConnection connection;
    connection.Receive("Noop");
    EXPECT_FALSE(connection.HasRequest());
    connection.Receive("\r\n");
    EXPECT_EQ(TakeAll(connection), Lines{"Noop"});

    connection.Receive("Noop\r\nEcho a");
    EXPECT_FALSE(connection.HasRequest());
    connection.Receive("\r");
    EXPECT_FALSE(connection.HasRequest());
    connection.Receive("\nGetText\r\n");
    EXPECT_EQ(TakeAll(connection), (Lines{"Noop", "Echo a", "GetText"}));

    // Lines arriving while earlier ones wait queue behind them.
    connection.Receive("a\r\n\r\n");
    connection.Receive("b\r\n");
    EXPECT_EQ(TakeAll(connection), (Lines{"a", "", "b"}));
    EXPECT_EQ(connection.HeldBytes(), 0u);
}

// A stray lead byte before CR LF must not swallow the line end, or the client waits for a
// reply that never comes. "ソ" (83 5C) keeps its second byte.
TEST(ApiConnection, LineEndsAfterDoubleByteText)
{
    TApiConnection connection;
    connection.Receive("Echo \x83\x5c\r\nEcho \x83\r\nNoop\r\n");
    EXPECT_EQ(TakeAll(connection),
              (std::vector<std::string>{"Echo \x83\x5c", "Echo \x83", "Noop"}));
}

// Catches unbounded growth: the limit covers the incomplete batch and the waiting lines.
TEST(ApiConnection, LimitCoversBufferAndQueue)
{
    TApiConnection connection(16);
    EXPECT_EQ(connection.Receive("0123456\r\n"), TApiConnection::ReceiveResult::Ok);  // 9 queued
    EXPECT_EQ(connection.Receive("abcde"), TApiConnection::ReceiveResult::Ok);       // 14 held
    EXPECT_EQ(connection.Receive("fgh"), TApiConnection::ReceiveResult::Overflow);
    EXPECT_FALSE(connection.HasRequest());
    EXPECT_EQ(connection.HeldBytes(), 0u);

    TApiConnection exact(16);
    EXPECT_EQ(exact.Receive(std::string(14, 'x') + "\r\n"), TApiConnection::ReceiveResult::Ok);
    EXPECT_EQ(exact.TakeRequest(), std::string(14, 'x'));
    EXPECT_EQ(exact.Receive(std::string(16, 'y')), TApiConnection::ReceiveResult::Ok);

    // Lines already run stop counting once they are half of what is held, so a client that
    // keeps a steady stream of requests going is not cut off.
    TApiConnection steady(16);
    EXPECT_EQ(steady.Receive("aaaaaa\r\nbbbbbb\r\n"), TApiConnection::ReceiveResult::Ok);
    EXPECT_EQ(steady.TakeRequest(), "aaaaaa");
    EXPECT_EQ(steady.HeldBytes(), 8u);
    EXPECT_EQ(steady.Receive("cccccc\r\n"), TApiConnection::ReceiveResult::Ok);
    EXPECT_EQ(TakeAll(steady), (std::vector<std::string>{"bbbbbb", "cccccc"}));
}

size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Catches a per-line cost on top of the bytes: 8 MiB of bare CR LF are 4 million empty
// requests, which as separate strings took some 16 times their bytes.
TEST(ApiConnection, QueuedLinesCostTheirBytes)
{
    constexpr size_t kBytes = size_t(8) << 20;
    const std::string chunk = [] {
        std::string c;
        for (int i = 0; i < 32768; ++i)
            c += "\r\n";
        return c;
    }();
    const size_t before = HeapInUse();
    {
        TApiConnection connection;
        for (size_t received = 0; received < kBytes; received += chunk.size())
            ASSERT_EQ(connection.Receive(chunk), TApiConnection::ReceiveResult::Ok);
        EXPECT_EQ(connection.HeldBytes(), kBytes);
        const size_t grown = HeapInUse() - before;
        EXPECT_LE(grown, 2 * kBytes) << "holding " << kBytes << " bytes of requests took " << grown;

        size_t lines = 0;
        while (connection.HasRequest()) {
            ASSERT_EQ(connection.TakeRequest(), "");
            ++lines;
        }
        EXPECT_EQ(lines, kBytes / 2);
        EXPECT_EQ(connection.HeldBytes(), 0u);
        EXPECT_LE(HeapInUse(), before + (size_t(1) << 20)) << "an emptied connection kept its memory";
    }
}

// Catches clients that each stay under their own limit but together hold without bound: the
// connection that would pass the shared budget is the one cut off, and bytes come back to the
// budget as lines are taken, dropped or the connection goes.
TEST(ApiConnection, SharedBudgetBoundsAllClients)
{
    using Result = TApiConnection::ReceiveResult;
    TApiMemoryBudget budget(20);
    TApiConnection first(16, &budget);
    TApiConnection second(16, &budget);

    EXPECT_EQ(first.Receive("Noop\r\nEcho abcd"), Result::Ok);  // 6 waiting, 9 unfinished
    EXPECT_EQ(second.Receive("Noop"), Result::Ok);
    EXPECT_EQ(budget.Used(), 19u);
    EXPECT_EQ(second.Receive("\r\n"), Result::Overflow);
    EXPECT_EQ(second.HeldBytes(), 0u);
    EXPECT_FALSE(second.HasRequest());
    EXPECT_EQ(budget.Used(), 15u);

    // The first client goes on as before.
    EXPECT_EQ(first.TakeRequest(), "Noop");
    EXPECT_TRUE(first.HasUnfinishedLine());
    first.DropUnfinishedLine();
    EXPECT_FALSE(first.HasUnfinishedLine());
    EXPECT_EQ(first.HeldBytes(), 0u);
    EXPECT_EQ(budget.Used(), 0u);

    {
        TApiConnection third(16, &budget);
        EXPECT_EQ(third.Receive(std::string(16, 'x')), Result::Ok);
        EXPECT_EQ(second.Receive("Noop\r\n"), Result::Overflow);  // 22 would pass 20
        EXPECT_EQ(budget.Used(), 16u);
    }
    EXPECT_EQ(budget.Used(), 0u);
    EXPECT_EQ(second.Receive("Noop\r\n"), Result::Ok);
}

// A client that stops sending leaves every complete line it sent to run, also those before its
// unfinished line, which no later data can complete now; the unfinished line never runs.
TEST(ApiConnection, DroppingTheUnfinishedLineKeepsCompleteLines)
{
    TApiConnection connection;
    connection.Receive("a\r\nb\r\n");
    connection.Receive("c\r\nd\r\nSetText never ended");
    EXPECT_EQ(TakeAll(connection), (std::vector<std::string>{"a", "b"}));
    connection.DropUnfinishedLine();
    EXPECT_FALSE(connection.HasUnfinishedLine());
    EXPECT_EQ(TakeAll(connection), (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(connection.HeldBytes(), 0u);

    connection.Receive("\r");
    connection.DropUnfinishedLine();
    EXPECT_FALSE(connection.HasRequest());
    EXPECT_EQ(connection.HeldBytes(), 0u);
}

}  // namespace
}  // namespace kavio
