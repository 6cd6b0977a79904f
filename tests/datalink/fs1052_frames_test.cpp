/*
 * Tests the FS-1052 frame layer: the frame CRC against a zlib-derived reference, control and data
 * frames encoded and then fed byte by byte through Fs1052Parser into a RecordingSink, and the
 * parser's recovery from damaged or missing bytes. The helpers build the air stream. control()
 * fills a frame of a given type, framed_control() puts three 0x5C sync bytes before it, and
 * series() adds data frames from data_frames(), each behind two syncs. The parser takes the length
 * of a series from the sink's series_frames and bytes_per_frame, so each test sets these before
 * feeding a series.
 */
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datalink/fs1052_crc.h"
#include "datalink/fs1052_frames.h"
#include "datalink/fs1052_parser.h"
#include "tests/datalink/recording_sink.h"

namespace vesk {
namespace {

using test::feed;
using test::RecordingSink;

// zlib's crc32 starts from 0xFFFFFFFF and inverts the result: undoing both gives the
// frames' CRC (initial value 0, no final complement).
uint32_t reference_crc(const std::vector<uint8_t>& b) {
  return static_cast<uint32_t>(crc32(0xFFFFFFFFul, b.data(), static_cast<uInt>(b.size())) ^ 0xFFFFFFFFul);
}

// Copies the characters without a terminator, so "abc" gives exactly 3 bytes.
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Checks two fixed vectors, then compares random bodies with the zlib reference and checks that a
// frame with its CRC appended checks to zero.
TEST(Fs1052Crc, VectorsReferenceAndZeroResidue) {
  EXPECT_EQ(fs1052_crc32(bytes_of("abc").data(), 3), 0xCA6598D0u);
  EXPECT_EQ(fs1052_crc32(bytes_of("123456789").data(), 9), 0x2DFD2D88u);
  // A fixed seed gives the same bodies on every run, so a failing length can be reproduced.
  std::mt19937 rng(7);
  for (int len : {0, 1, 5, 64, 1031}) {
    // The 4 spare bytes after the len body bytes receive the CRC that fs1052_append_crc32 writes
    // at offset len.
    std::vector<uint8_t> frame(static_cast<std::size_t>(len) + 4);
    for (int i = 0; i < len; ++i) frame[static_cast<std::size_t>(i)] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> body(frame.begin(), frame.begin() + len);
    // The reference comparison is made only for non-empty bodies; the residue check below still
    // covers len 0.
    if (len > 0) {
      EXPECT_EQ(fs1052_crc32(body.data(), body.size()), reference_crc(body)) << len;
    }
    // The return value is the count of bytes appended after the body.
    EXPECT_EQ(fs1052_append_crc32(frame.data(), static_cast<std::size_t>(len)), 4);
    // The zero residue holds for every length, including a frame that is only the 4 CRC bytes of
    // an empty body.
    EXPECT_EQ(fs1052_crc32(frame.data(), frame.size()), 0u) << len;
  }
}

// Later frame types carry more fields. Series fields are set from type 2, message fields from type
// 3, and user fields only for type 4, matching the has_series/has_message/has_user flags the round
// trip expects. The bitmap is set only in address mode 0, which is the only mode whose bitmap the
// round trip compares.
Fs1052ControlFrame control(int type, int control_mode, int address_mode, const char* src, const char* dst) {
  Fs1052ControlFrame f;
  f.type = type;
  f.control_mode = control_mode;
  f.negotiation_mode = 1;
  f.address_mode = address_mode;
  // The lengths are those of the whole given text; how many characters go on air is left to the
  // encoder.
  std::snprintf(f.source, sizeof f.source, "%s", src);
  f.source_len = static_cast<int>(std::strlen(src));
  std::snprintf(f.destination, sizeof f.destination, "%s", dst);
  f.destination_len = static_cast<int>(std::strlen(dst));
  f.link_state = FS1052_LINK_UP;
  f.timeout_code = 15;
  f.ack_type = FS1052_DATA_ACK;
  if (type >= 2) {
    if (address_mode == 0) {
      fs1052_bitmap_set(f.bitmap, 1);
      fs1052_bitmap_set(f.bitmap, 200);
    }
    f.ack_seq = 1;
    f.rate_relative = 1;
    f.rate_code = 5;
    f.interleaver_long = 1;
    f.bytes_per_frame = 1023;
    f.frames_next = 200;
  }
  if (type >= 3) {
    // Distinct non-zero values, so that a field dropped or swapped by the encoder shows in the
    // decoded frame.
    f.tx_msg_id = 77;
    f.tx_conn_id = 3;
    f.tx_msg_size_bits = 0xABCDE8;
    f.tx_next_byte = 0x1FFFFF;
    f.reserved_a = 5;
    f.tx_priority = 9;
    f.rx_next_byte = 0x12345;
    f.reserved_b = 2;
  }
  if (type == 4) {
    f.user_id = 0x2ABC;
    f.function_a = 0xDEADBEEF;
    f.function_b = 0xCAFEC000;  // bits 14-31 are sent
  }
  return f;
}

// Encoded lengths are 10, 45, 57 and 65 bytes for types 1 to 4, as the round-trip cases check, so
// a type 2 frame gives 48 bytes here.
std::vector<uint8_t> framed_control(const Fs1052ControlFrame& f) {
  std::vector<uint8_t> out = {0x5C, 0x5C, 0x5C};
  uint8_t buf[kFs1052MaxControlFrame];
  const int n = fs1052_encode_control_frame(buf, f);
  out.insert(out.end(), buf, buf + n);
  return out;
}

// Each case is one type, control mode and address mode; length is the encoded frame without its
// three syncs.
TEST(Fs1052Frames, ControlFramesRoundTrip) {
  struct Case {
    int type, control_mode, address_mode;
    const char* src;
    const char* dst;
    int length;
  };
  const Case cases[] = {
      {1, 0, 0, "ALFA", "BRAVO1", 10},    {1, 2, 1, "ALFA", "BRAVO1", 10},
      {2, 0, 0, "ALFA", "BRAVO1", 45},    {2, 2, 1, "ALFA", "BRAVO123456789XYZW", 45},
      {3, 0, 1, "A", "BRAVO1", 57},       {3, 2, 0, "ALFA", "B", 57},
      {4, 1, 1, "ALFA", "@?@", 65},       {4, 3, 0, "ALFA", "BRAVO1", 65},
      {4, 0, 1, "ALFA", "BRAVO1", 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.control_mode << " am " << c.address_mode);
    const Fs1052ControlFrame in = control(c.type, c.control_mode, c.address_mode, c.src, c.dst);
    const std::vector<uint8_t> air = framed_control(in);
    // For example, type 3 must give 3 + 57 = 60 bytes.
    ASSERT_EQ(static_cast<int>(air.size()), 3 + c.length);
    RecordingSink sink;
    Fs1052Parser p;
    feed(p, sink, air);
    ASSERT_EQ(sink.controls.size(), 1u);
    const Fs1052ControlFrame& out = sink.controls[0];
    EXPECT_EQ(out.type, c.type);
    EXPECT_EQ(out.control_mode, c.control_mode);
    EXPECT_EQ(out.negotiation_mode, 1);
    EXPECT_EQ(out.address_mode, c.address_mode);
    EXPECT_EQ(out.link_state, FS1052_LINK_UP);
    EXPECT_EQ(out.timeout_code, 15);
    EXPECT_EQ(out.ack_type, FS1052_DATA_ACK);
    const std::string src = c.src, dst = c.dst;
    // A type 1 frame, and address mode 0, carry the last two characters only.
    const bool whole = c.address_mode == 1 && c.type >= 2;
    // Worked cases: in address mode 0, "BRAVO1" is expected as "O1", while "B", being shorter than
    // two, is expected whole; in address mode 1 from type 2 on, "BRAVO123456789XYZW" comes back
    // whole.
    const std::string want_src = whole ? src : src.substr(src.size() > 2 ? src.size() - 2 : 0);
    const std::string want_dst = whole ? dst : dst.substr(dst.size() > 2 ? dst.size() - 2 : 0);
    EXPECT_EQ(std::string(out.source, static_cast<std::size_t>(out.source_len)), want_src);
    EXPECT_EQ(std::string(out.destination, static_cast<std::size_t>(out.destination_len)), want_dst);
    EXPECT_EQ(out.has_series, c.type >= 2);
    EXPECT_EQ(out.has_message, c.type >= 3);
    EXPECT_EQ(out.has_user, c.type == 4);
    if (c.type >= 2) {
      EXPECT_EQ(out.ack_seq, 1);
      EXPECT_EQ(out.rate_relative, 1);
      EXPECT_EQ(out.rate_code, 5);
      EXPECT_EQ(out.interleaver_long, 1);
      EXPECT_EQ(out.bytes_per_frame, 1023);
      EXPECT_EQ(out.frames_next, 200);
      // Only address mode 0 frames had bits set by control(), so only they are compared.
      if (c.address_mode == 0) {
        EXPECT_EQ(std::memcmp(out.bitmap, in.bitmap, 32), 0);
      }
    }
    if (c.type >= 3) {
      EXPECT_EQ(out.tx_msg_id, 77);
      EXPECT_EQ(out.tx_conn_id, 3);
      EXPECT_EQ(out.tx_msg_size_bits, 0xABCDE8);
      EXPECT_EQ(out.tx_next_byte, 0x1FFFFF);
      EXPECT_EQ(out.reserved_a, 5);
      EXPECT_EQ(out.tx_priority, 9);
      EXPECT_EQ(out.rx_next_byte, 0x12345);
      EXPECT_EQ(out.reserved_b, 2);
    }
    if (c.type == 4) {
      EXPECT_EQ(out.user_id, 0x2ABC);
      EXPECT_EQ(out.function_a, 0xDEADBEEFu);
      EXPECT_EQ(out.function_b, 0xCAFEC000u);
    }
  }
}

TEST(Fs1052Frames, BroadcastIsCompleteOnlyAtItsLastByteAndBadFramesAreEvent21) {
  // A type 4 frame: nothing is handed over before the 65th byte.
  RecordingSink sink;
  Fs1052Parser p;
  const std::vector<uint8_t> air = framed_control(control(4, FS1052_BROADCAST, 1, "ALFA", "@?@"));
  // Every byte but the last: the parser must hold the frame until all 65 are in.
  feed(p, sink, std::vector<uint8_t>(air.begin(), air.end() - 1));
  EXPECT_TRUE(sink.controls.empty());
  p.rx_byte(air.back(), sink.hooks());
  EXPECT_EQ(sink.controls.size(), 1u);

  // A corrupted frame fails at every length: event 21, and the parser hunts again, so the
  // next frame is read.
  RecordingSink bad;
  Fs1052Parser q;
  // Byte 10 of the stream is byte 7 of the encoded frame, so the CRC no longer matches.
  std::vector<uint8_t> broken = framed_control(control(2, 0, 0, "ALFA", "BRAVO"));
  broken[10] ^= 0x40;
  // Padding to the length of a type 4 frame makes the parser reach its check whatever length it
  // reads from the damaged bytes.
  broken.resize(3 + 65, 0x00);
  feed(q, bad, broken);
  // Exactly one event and no frame, so the damage is reported once rather than once per byte.
  EXPECT_EQ(bad.events, std::vector<int>{kFs1052EvBadControl});
  EXPECT_TRUE(bad.controls.empty());
  // A good frame right after the bad one shows that the parser is hunting for syncs again.
  feed(q, bad, framed_control(control(1, 0, 0, "ALFA", "BRAVO")));
  ASSERT_EQ(bad.controls.size(), 1u);
  EXPECT_EQ(bad.controls[0].type, 1);
}

// A series with a head starts with a full framed control frame; without one, a lone sync is placed
// first. Either way the first data frame, with its own two syncs, follows three sync bytes. Each
// data frame then takes 2 + 9 + b bytes, so with no head frame i starts at 1 + i*(2+9+b).
std::vector<uint8_t> series(const std::vector<Fs1052DataFrame>& frames, int b, const Fs1052ControlFrame* head) {
  std::vector<uint8_t> out;
  if (head) {
    out = framed_control(*head);
  } else {
    out.push_back(0x5C);
  }
  std::vector<uint8_t> buf(kFs1052MaxDataFrame);
  for (const Fs1052DataFrame& f : frames) {
    out.push_back(0x5C);
    out.push_back(0x5C);
    const int n = fs1052_encode_data_frame(buf.data(), f, b);
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

// Sequences count down from count to 1, and offsets step by b from 0x10000. Payload byte k of
// frame i is (i*31 + k) mod 256, so the frames differ from each other.
std::vector<Fs1052DataFrame> data_frames(int count, int b) {
  std::vector<Fs1052DataFrame> v(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Fs1052DataFrame& f = v[static_cast<std::size_t>(i)];
    f.rate_relative = 0;
    f.rate_code = 3;
    f.interleaver_long = 1;
    f.sequence = count - i;
    f.offset = 0x10000 + i * b;
    for (int k = 0; k < b; ++k) f.data[k] = static_cast<uint8_t>(i * 31 + k);
  }
  return v;
}

TEST(Fs1052Frames, DataSeriesRoundTripCountsBadFramesAndEnds) {
  struct Case {
    int frames, b, corrupt;  // corrupt: index of a frame with a flipped data bit, -1 none
  };
  for (const Case& c : {Case{3, 100, -1}, Case{4, 1023, 1}, Case{2, 0, -1}, Case{1, 7, 0}}) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.b);
    RecordingSink sink;
    // These tell the parser how many frames of what size make up the series being fed.
    sink.series_frames = c.frames;
    sink.bytes_per_frame = c.b;
    Fs1052Parser p;
    const std::vector<Fs1052DataFrame> frames = data_frames(c.frames, c.b);
    std::vector<uint8_t> air = series(frames, c.b, nullptr);
    // The index traces to one byte past the first header byte of the chosen frame. For the {4,
    // 1023, 1} case it is 1 + 1*1034 + 2 + 1 = 1038.
    if (c.corrupt >= 0) air[1 + static_cast<std::size_t>(c.corrupt) * (2 + 9 + c.b) + 2 + 1] ^= 1;
    feed(p, sink, air);
    // The damaged frame is dropped and the rest still arrive; the {2, 0} case shows that frames
    // with no data bytes are delivered too.
    ASSERT_EQ(sink.datas.size(), static_cast<std::size_t>(c.frames - (c.corrupt >= 0 ? 1 : 0)));
    EXPECT_EQ(sink.events, std::vector<int>{kFs1052EvSeriesEnd});
    std::size_t k = 0;
    for (int i = 0; i < c.frames; ++i) {
      if (i == c.corrupt) continue;
      const Fs1052DataFrame& got = sink.datas[k++];
      EXPECT_EQ(got.sequence, c.frames - i);
      EXPECT_EQ(got.offset, 0x10000 + i * c.b);
      EXPECT_EQ(got.rate_code, 3);
      EXPECT_EQ(got.interleaver_long, 1);
      EXPECT_EQ(got.length, c.b);
      EXPECT_EQ(std::memcmp(got.data, frames[static_cast<std::size_t>(i)].data, static_cast<std::size_t>(c.b)), 0);
    }
    // Bytes other than the sync after the series: one may be a damaged sync; two are
    // unexpected (event 20).
    p.rx_byte(0x00, sink.hooks());
    // After the series, a single stray byte adds no event.
    EXPECT_EQ(sink.events.back(), kFs1052EvSeriesEnd);
    p.rx_byte(0x00, sink.hooks());
    // A second stray byte in a row is reported as unexpected.
    EXPECT_EQ(sink.events.back(), kFs1052EvUnexpected);
  }
}

TEST(Fs1052Frames, ControlFrameAheadOfItsSeriesSetsTheFramesExpected) {
  // The series' length is the one its own control frame announces, not the one known when
  // the sync began.
  RecordingSink sink;
  // This copy of the sink's hooks updates the series length from each control frame as it is
  // delivered, as a link would.
  Fs1052FrameHooks announcing = sink.hooks();
  announcing.on_control_frame = [&sink](const Fs1052ControlFrame& f) {
    sink.controls.push_back(f);
    sink.series_frames = f.frames_next;
    sink.bytes_per_frame = f.bytes_per_frame;
  };
  // Starts out expecting 1 frame. If the parser kept that count from the start of the sync, only
  // one of the three data frames would be delivered.
  sink.series_frames = 1;
  Fs1052ControlFrame head = control(4, FS1052_BROADCAST, 1, "ALFA", "@?@");
  head.frames_next = 3;
  head.bytes_per_frame = 50;
  Fs1052Parser p;
  feed(p, announcing, series(data_frames(3, 50), 50, &head));
  EXPECT_EQ(sink.controls.size(), 1u);
  EXPECT_EQ(sink.datas.size(), 3u);
  EXPECT_EQ(sink.events, std::vector<int>{kFs1052EvSeriesEnd});
}

TEST(Fs1052Frames, LengthsFromThePeerStayInsideTheRecords) {
  // A bytes-per-frame beyond the data area is held at 1023; a frames count beyond 255 at 255.
  RecordingSink sink;
  sink.bytes_per_frame = 5000;
  sink.series_frames = 100000;
  Fs1052Parser p;
  std::mt19937 rng(3);
  const Fs1052FrameHooks hooks = sink.hooks();
  // Three syncs and a 0x01 header byte, as in the bogus series below, then random bytes. These
  // drive the parser through many frames whose length fields come from noise.
  for (int i = 0; i < 20000; ++i) p.rx_byte(i < 3 ? 0x5C : (i == 3 ? 0x01 : static_cast<uint8_t>(rng())), hooks);
  EXPECT_LE(p.bytes_per_frame, kFs1052MaxBytesPerFrame);
  EXPECT_LE(p.frames_expected, kFs1052MaxSeriesFrames);
}

TEST(Fs1052Frames, AcknowledgementBitMapPlaces) {
  struct Case {
    int seq, byte, bit;
  };
  // Bit places follow byte 31 - seq/8 and bit 7 - seq%8. For example, seq 8 gives byte 30, bit 7,
  // and seq 255 gives byte 0, bit 0.
  for (const Case& c : {Case{0, 31, 7}, Case{1, 31, 6}, Case{7, 31, 0}, Case{8, 30, 7}, Case{248, 0, 7}, Case{255, 0, 0}}) {
    uint8_t map[32] = {};
    fs1052_bitmap_set(map, c.seq);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(map[i], i == c.byte ? (1 << c.bit) : 0) << "seq " << c.seq;
    EXPECT_TRUE(fs1052_bitmap_test(map, c.seq));
  }
  uint8_t map[32] = {};
  // Numbers outside 0 to 255 are ignored and leave the map all zero.
  fs1052_bitmap_set(map, 256);
  fs1052_bitmap_set(map, -1);
  for (uint8_t b : map) EXPECT_EQ(b, 0);
}

TEST(Fs1052Frames, ForMe) {
  struct Case {
    int address_mode, control_mode;
    const char* own;
    const char* destination;  // as received, in reading order
    bool for_me;
  };
  // In address mode 0 only the last two characters of the own address count, so "ABC12" matches
  // "12" but not "21" or "2". In address mode 1 the whole address must match, with trailing '@'
  // fill ignored on either side. "@?@" matches only when control mode is 1.
  const Case cases[] = {
      {0, 0, "ABC12", "12", true},    {0, 0, "ABC12", "21", false},  {0, 0, "ABC12", "2", false},
      {0, 0, "A", "A", true},         {1, 0, "AB", "AB123", false},  {1, 0, "AB123", "AB", false},
      {1, 0, "AB123", "AB123", true}, {1, 0, "AB123", "AB124", false}, {1, 1, "ZZ", "@?@", true},
      {1, 0, "ZZ", "@?@", false},     {0, 1, "ZZ", "@?", false},
      // A longer address that begins with the own one is another station's; ALE fill is not.
      {1, 0, "ALFA", "ALFAX", false}, {1, 0, "ALFA", "ALFA@@", true}, {1, 0, "ALFA@", "ALFA", true},
      {1, 0, "ALFA", "ALF@", false},  {1, 0, "@@", "@@@", false},
  };
  for (const Case& c : cases) {
    Fs1052ControlFrame f;
    f.address_mode = c.address_mode;
    f.control_mode = c.control_mode;
    std::snprintf(f.destination, sizeof f.destination, "%s", c.destination);
    f.destination_len = static_cast<int>(std::strlen(c.destination));
    EXPECT_EQ(fs1052_frame_for_me(f, c.own, static_cast<int>(std::strlen(c.own))), c.for_me)
        << c.own << " <- " << c.destination << " am " << c.address_mode;
  }
  // Own address ABC12 in 2-byte mode: destination bytes '2', '1' read as "12".
  Fs1052ControlFrame f = control(1, 0, 0, "X", "ABC12");
  // Offsets 3 and 4 index the encoded frame itself, since the encoder writes no sync bytes.
  uint8_t buf[kFs1052MaxControlFrame];
  fs1052_encode_control_frame(buf, f);
  EXPECT_EQ(buf[3], '2');
  EXPECT_EQ(buf[4], '1');
}

// Each rate code selects a mode name, absolute rate code, interleaver, bits per block and frames
// per series; the cases include the first and last codes, 0 and 20.
TEST(Fs1052Frames, RateTable) {
  struct Case {
    int code;
    const char* mode;
    int absolute, interleaver_long, bits, frames;
  };
  const Case cases[] = {{0, "75NS", 0, 0, 45, 8},      {7, "600L", 3, 1, 2880, 64},
                        {12, "2400V", 5, 0, 1440, 255}, {13, "4800S", 6, 0, 2880, 255},
                        {20, "600S", 3, 0, 360, 255}};
  for (const Case& c : cases) {
    Fs1052Rate r;
    fs1052_set_rate(c.code, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_STREQ(r.mode, c.mode);
    EXPECT_EQ(r.absolute_code, c.absolute);
    EXPECT_EQ(r.interleaver_long, c.interleaver_long);
    EXPECT_EQ(r.bits_per_block, c.bits);
    EXPECT_EQ(r.frames_per_series, c.frames);
  }
}

TEST(Fs1052Frames, TraceTexts) {
  Fs1052ControlFrame f = control(2, 0, 0, "ALFA", "BRAVO");
  // Cut to two characters, as address mode 0 carries on air.
  f.source_len = 2;
  const std::string t = fs1052_control_frame_text(f, true);
  // rfind from position 0 checks that the transmit trace begins with this header block.
  EXPECT_EQ(t.rfind("\r\nTX **** \r\nFRAME TYPE                       CONTROL TYPE 2\r\n", 0), 0u);
  EXPECT_NE(t.find("ACK NAK TYPE                     DATA ACK - HERALD\r\n"), std::string::npos);
  EXPECT_NE(t.find("DATA RATE RELATIVE MUL 4\r\n"), std::string::npos);
  EXPECT_NE(t.find("BIT MAP \n"), std::string::npos);
  Fs1052DataFrame d = data_frames(1, 21)[0];
  d.length = 21;
  const std::string dt = fs1052_data_frame_text(d, false);
  EXPECT_NE(dt.find("DATA RATE ABSOLUTE      600bps\r\n"), std::string::npos);
  EXPECT_NE(dt.find("\r\n\r\n"), std::string::npos);
  // The last payload byte is 0*31 + 20 = 20, which the trace prints as "14".
  EXPECT_EQ(dt.substr(dt.size() - 9), "\r\n14 \r\n\r\n");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(Fs1052Frames, ParserKeepsItsSyncAcrossTransmissionsAndLostHeaders) {
  // Two transmissions of the peer back to back, with nothing sent in between.
  RecordingSink sink;
  Fs1052Parser p;
  feed(p, sink, framed_control(control(2, 0, 0, "ALFA", "BRAVO")));
  // The second frame follows the first with no gap; it must still be found by its own three syncs.
  feed(p, sink, framed_control(control(3, 0, 1, "ALFA", "BRAVO")));
  ASSERT_EQ(sink.controls.size(), 2u);
  EXPECT_EQ(sink.controls[1].type, 3);
  // A broken series (a bogus first frame, nothing behind it) does not swallow the next
  // transmission.
  RecordingSink s1;
  s1.series_frames = 100;
  s1.bytes_per_frame = 100;
  Fs1052Parser r;
  // The sink expects 100 frames of 100 bytes, but only one frame's worth of filler follows. The
  // control frame fed next must not be taken as part of that series.
  std::vector<uint8_t> bogus = {0x5C, 0x5C, 0x5C, 0x01};
  bogus.resize(bogus.size() + 108, 0xA5);
  feed(r, s1, bogus);
  feed(r, s1, framed_control(control(2, 0, 0, "ALFA", "BRAVO")));
  EXPECT_EQ(s1.controls.size(), 1u);
  // A series whose first frame is noise: the frames behind it still arrive.
  RecordingSink s2;
  s2.series_frames = 4;
  s2.bytes_per_frame = 20;
  Fs1052Parser q;
  std::vector<uint8_t> air = series(data_frames(4, 20), 20, nullptr);
  // Index 3 is the first header byte, since frame 0 starts at index 1 behind its two syncs.
  air[3] = 0x00;  // a header without its bit 0
  // Indices 4 to 31 are the rest of frame 0's 31 bytes, so only frame 0 is noise; sequences 3, 2
  // and 1 must still arrive.
  for (std::size_t i = 4; i < 3 + 29; ++i) air[i] = 0xA5;
  feed(q, s2, air);
  ASSERT_EQ(s2.datas.size(), 3u);
  EXPECT_EQ(s2.datas[0].sequence, 3);
  EXPECT_EQ(s2.datas[2].sequence, 1);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(Fs1052Frames, ADamagedByteCostsAtMostItsFrame) {
  // A recorded transmission: a type 3 control frame announcing ten 20-byte data frames, and
  // the frames behind it. Each case damages it; the frames lost are named by their sequence
  // numbers (the first frame carries 10, the last 1).
  constexpr int kFrames = 10, kB = 20, kFrameLen = 2 + 9 + kB;
  struct Where {
    std::size_t control_start, first_frame;
    // Offset `which` 0 and 1 are the frame's two syncs, and 2 is the first byte of its header.
    std::size_t sync(int frame, int which) const { return first_frame + static_cast<std::size_t>(frame * kFrameLen + which); }
    std::size_t header(int frame) const { return sync(frame, 2); }
  };
  struct Case {
    const char* name;
    bool with_control;
    std::function<void(std::vector<uint8_t>&, const Where&)> damage;
    std::vector<int> lost;
    std::vector<int> events;
  };
  const std::vector<int> ends = {kFs1052EvSeriesEnd};
  const Case cases[] = {
      {"a sync byte, a header bit 0 and a data byte, each in another frame", true,
       [](std::vector<uint8_t>& a, const Where& w) {
         // Frame i carries sequence 10 - i. A single damaged sync of frame 2 (sequence 8) costs
         // nothing, header(5) loses sequence 5, and header(8) + 7 loses sequence 2.
         a[w.sync(2, 0)] ^= 0xFF;
         a[w.header(5)] &= 0xFE;
         a[w.header(8) + 7] ^= 0x10;
       },
       {5, 2}, ends},
      {"the second sync behind the control frame", true,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.sync(0, 1)] = 0x00; }, {}, ends},
      {"both syncs of one frame", true,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.sync(4, 0)] = a[w.sync(4, 1)] = 0x00; }, {6}, ends},
      {"a header turned into a control frame's", true,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.header(3)] |= 0x02; }, {7}, ends},
      {"the control frame (its series known from before)", true,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.control_start + 10] ^= 0x01; }, {},
       {kFs1052EvBadControl, kFs1052EvSeriesEnd}},
      {"the first header of a series without control frame", false,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.header(0)] &= 0xFE; }, {10}, ends},
      {"the last frame's sequence number", false,
       [](std::vector<uint8_t>& a, const Where& w) { a[w.header(9) + 1] ^= 0x40; }, {1}, ends},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSink sink;
    sink.series_frames = kFrames;
    sink.bytes_per_frame = kB;
    Fs1052ControlFrame head = control(3, 0, 1, "ALFA", "BRAVO");
    head.frames_next = kFrames;
    head.bytes_per_frame = kB;
    std::vector<uint8_t> air = series(data_frames(kFrames, kB), kB, c.with_control ? &head : nullptr);
    // The control frame starts after its three syncs, and a type 3 frame is 57 bytes long. Without
    // a head, frames start after the lone sync.
    const Where w{3, c.with_control ? 3u + 57u : 1u};
    c.damage(air, w);
    Fs1052Parser p;
    feed(p, sink, air);
    // A control frame is expected only when one was sent and no bad-control event was raised.
    EXPECT_EQ(sink.controls.size(), c.with_control && c.events.size() == 1 ? 1u : 0u);
    std::vector<int> got;
    for (const auto& d : sink.datas) got.push_back(d.sequence);
    std::vector<int> want;
    // The expected sequences run from 10 down to 1, minus those the case names as lost.
    for (int seq = kFrames; seq >= 1; --seq)
      if (std::find(c.lost.begin(), c.lost.end(), seq) == c.lost.end()) want.push_back(seq);
    EXPECT_EQ(got, want);
    EXPECT_EQ(sink.events, c.events);
    // The modem keeps its synchronisation until the series is over.
    EXPECT_EQ(sink.receiver_resets, 1);
  }
  // A long stretch without a single sync: the modem is told to search again.
  RecordingSink sink;
  Fs1052Parser p;
  // With 2000 bytes and no sync at all, the parser must ask the modem to search again at least
  // once, but not on every byte.
  feed(p, sink, std::vector<uint8_t>(2000, 0xA5));
  EXPECT_GE(sink.receiver_resets, 1);
  EXPECT_LE(sink.receiver_resets, 8);
}

}  // namespace
}  // namespace vesk
