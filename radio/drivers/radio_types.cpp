#include "radio/drivers/radio_types.h"

#include <cstring>

namespace vesk {

namespace {

// The Icom CI-V radios' records (the default address 0x48 where none is given).
constexpr IcomCivRecord kCivGenericIcom{.tx_prep_vfo_a0 = true};
constexpr IcomCivRecord kCivIc78{.address = 0x62};
constexpr IcomCivRecord kCivIc703{.address = 0x68, .data_mode = CivDataMode::Short, .data_mode_sub = 0x04};
constexpr IcomCivRecord kCivIc706Mkii{.address = 0x4E};
constexpr IcomCivRecord kCivIc706Mkiig{.address = 0x58};
constexpr IcomCivRecord kCivIc707{.address = 0x3E};
constexpr IcomCivRecord kCivIc718{.address = 0x5E};
constexpr IcomCivRecord kCivIc725{.address = 0x28};
constexpr IcomCivRecord kCivIc726{.address = 0x30};
constexpr IcomCivRecord kCivIc728{.address = 0x38};
constexpr IcomCivRecord kCivIc729{.address = 0x3A};
constexpr IcomCivRecord kCivIc735{.address = 0x04, .four_byte_freq = true};
constexpr IcomCivRecord kCivIc736{.address = 0x40};
constexpr IcomCivRecord kCivIc737{.address = 0x3C};
constexpr IcomCivRecord kCivIc738{.address = 0x44};
constexpr IcomCivRecord kCivIc746{
    .address = 0x56, .split_select = SplitSelect::Vfo, .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc746Pro{
    .address = 0x66, .split_select = SplitSelect::Vfo, .tx_prep_wait_ms = 200,
    .data_mode = CivDataMode::Short, .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc751{.address = 0x1C, .mode_before_freq = true};
constexpr IcomCivRecord kCivIc756{
    .address = 0x50, .split_select = SplitSelect::MainSub, .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc756Pro{
    .address = 0x5C, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc756Proii{
    .address = 0x64, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc756Proiii{
    .address = 0x6E, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc761{.address = 0x1E};
constexpr IcomCivRecord kCivIc765{
    .address = 0x2C, .split_select = SplitSelect::Vfo, .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc775Dsp{.address = 0x46, .split_select = SplitSelect::Vfo};
constexpr IcomCivRecord kCivIc781{.address = 0x26, .split_select = SplitSelect::Vfo};
constexpr IcomCivRecord kCivIc7000{.address = 0x70, .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc7700{
    .address = 0x74, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Long,
    .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivIc7800{
    .address = 0x6A, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Long,
    .split_off_at_shutdown = true};
constexpr IcomCivRecord kCivR71{.address = 0x1A};
constexpr IcomCivRecord kCivR72{.address = 0x32};
constexpr IcomCivRecord kCivR75{.address = 0x5A};
constexpr IcomCivRecord kCivR7000{.address = 0x08};
constexpr IcomCivRecord kCivR7100{.address = 0x34};
constexpr IcomCivRecord kCivR8500{.address = 0x4A};
constexpr IcomCivRecord kCivR9000{.address = 0x2A};
constexpr IcomCivRecord kCivR9500{.address = 0x72};
constexpr IcomCivRecord kCivTt586{.address = 0x2C, .four_byte_freq = true, .ptt_function_16 = true};
constexpr IcomCivRecord kCivR10{.address = 0x52};
constexpr IcomCivRecord kCivR20{.address = 0x6C};
constexpr IcomCivRecord kCivIc7200{
    .address = 0x76, .data_mode = CivDataMode::Long, .data_mode_sub = 0x04, .split_off_at_shutdown = true};

// The Kenwood radios' records: the ASCII types by group, the TK sets by terminator.
constexpr KenwoodRecord kKenwoodAscii{.group = KenwoodGroup::Kenwood};
constexpr KenwoodRecord kKenwoodAscii3{.group = KenwoodGroup::Kenwood3};
constexpr KenwoodRecord kKenwoodAscii2{.group = KenwoodGroup::Kenwood2};
constexpr KenwoodRecord kKenwoodAscii4{.group = KenwoodGroup::Kenwood4};
constexpr KenwoodRecord kKenwoodAsciiHs{.group = KenwoodGroup::Kenwood, .long_split_waits = true};
constexpr KenwoodRecord kKenwoodAscii3Hs{.group = KenwoodGroup::Kenwood3, .long_split_waits = true};
constexpr KenwoodRecord kKenwoodAscii2Hs{.group = KenwoodGroup::Kenwood2, .long_split_waits = true};
constexpr KenwoodRecord kKenwoodAscii4Hs{.group = KenwoodGroup::Kenwood4, .long_split_waits = true};
constexpr KenwoodRecord kKenwoodTk80{.command_terminator = ';'};
constexpr KenwoodRecord kKenwoodTk90{.command_terminator = '\r'};

// The Yaesu radios' records.
constexpr YaesuRecord kYaesuFt450{.ascii_set = YaesuAsciiSet::Ft450};
constexpr YaesuRecord kYaesuFt650{.start = YaesuStart::Op00};
constexpr YaesuRecord kYaesuFt757Gx{
    .tune = YaesuTune::FreqOnly, .channel_tunes = true, .start = YaesuStart::Op04};
constexpr YaesuRecord kYaesuFt767{.status_after_reply = true};
constexpr YaesuRecord kYaesuFt600{.tune = YaesuTune::TxOnVfoB, .vfos = YaesuVfos::TxOnVfoB};
constexpr YaesuRecord kYaesuFt817{.tune = YaesuTune::FreqGapMode, .start = YaesuStart::Op00};
constexpr YaesuRecord kYaesuFt817Dig{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Op00};
constexpr YaesuRecord kYaesuVx1700{
    .tune = YaesuTune::FreqGapMode, .manual_mode_first = true, .start = YaesuStart::Vx1700Wake};
constexpr YaesuRecord kYaesuVx1700J2B{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Vx1700Wake};
constexpr YaesuRecord kYaesuFt890{.tune = YaesuTune::FreqMode};
constexpr YaesuRecord kYaesuFt920{.vfos = YaesuVfos::ModesOnBoth, .manual_mode_first = true};
constexpr YaesuRecord kYaesuFt920Data{
    .tune = YaesuTune::DataBelow, .vfos = YaesuVfos::DataOnBoth, .manual_mode_first = true};
constexpr YaesuRecord kYaesuFt990{.vfos = YaesuVfos::SplitOp, .manual_mode_first = true};
constexpr YaesuRecord kYaesuFt1000Mp{.vfos = YaesuVfos::SplitWait};
constexpr YaesuRecord kYaesuFt1000MpQss{.tune = YaesuTune::VfoB, .vfos = YaesuVfos::Dual};
constexpr YaesuRecord kYaesuFtdx9000{.ascii_set = YaesuAsciiSet::Ftdx9000};
constexpr YaesuRecord kYaesuFrg100{.tune = YaesuTune::Receiver};

// The Harris radios' records.
constexpr HarrisRecord kHarrisRf350Alk{.set = HarrisSet::Rf350Alk};
constexpr HarrisRecord kHarrisRf350AlkTnc{.set = HarrisSet::Rf350Alk, .alk_tnc = true};
constexpr HarrisRecord kHarrisRf350Kwt{.set = HarrisSet::Rf350Kwt};
constexpr HarrisRecord kHarrisRf5022{.set = HarrisSet::Rf5022};
constexpr HarrisRecord kHarrisRf590{.set = HarrisSet::Rf590};
constexpr HarrisRecord kHarrisRf590A{.set = HarrisSet::Rf590a};
constexpr HarrisRecord kHarrisRf5800{.set = HarrisSet::Rf5800, .set_mode_silent = true};
constexpr HarrisRecord kHarrisRf3200{.set = HarrisSet::Rf3200};

// The Icom marine radios' and PCR receivers' records.
constexpr IcomMarineRecord kMarineIcm700Pro{.id = '2'};
constexpr IcomMarineRecord kMarineIcm710Rt{.id = '3'};
constexpr IcomMarineRecord kMarineIcm801E{.id = '7'};
constexpr IcomMarineRecord kMarineIcm802{.id = '8'};
constexpr IcomMarineRecord kMarineIcf7000{.id = '9'};
constexpr IcomMarineRecord kMarinePcr1000{.set = MarineSet::Pcr1000};
constexpr IcomMarineRecord kMarinePcr1500{.set = MarineSet::Pcr1500};

// The framed-command radios' records.
constexpr FramedRecord kFramedK505Dsp{.set = FramedSet::K505dsp};
constexpr FramedRecord kFramedMicom{.set = FramedSet::Micom};
constexpr FramedRecord kFramedSgc2000{.set = FramedSet::Sgc2000};
constexpr FramedRecord kFramedAr7030{.set = FramedSet::Ar7030};
constexpr FramedRecord kFramedLcr2000{.set = FramedSet::Lcr2000};
constexpr FramedRecord kFramedWjcsma{.set = FramedSet::Wjcsma};

// The Ten-Tec radios' records.
constexpr TenTecRecord kTenTecTt516{.set = TenTecSet::Tt516};
constexpr TenTecRecord kTenTecTt538{.set = TenTecSet::Tt538};
constexpr TenTecRecord kTenTecTt550{.set = TenTecSet::Tt550};
constexpr TenTecRecord kTenTecTt550Ma{.set = TenTecSet::Tt550Ma};
constexpr TenTecRecord kTenTecTt585{.set = TenTecSet::Tt585};
constexpr TenTecRecord kTenTecRx320{.set = TenTecSet::Rx320};
constexpr TenTecRecord kTenTecRx330{.set = TenTecSet::Rx330};
constexpr TenTecRecord kTenTecRx331{.set = TenTecSet::Rx331};
constexpr TenTecRecord kTenTecRx340{.set = TenTecSet::Rx340};
constexpr TenTecRecord kTenTecRx350{.set = TenTecSet::Rx350};
constexpr TenTecRecord kTenTecTt588Rad{.set = TenTecSet::Tt588Radio};
constexpr TenTecRecord kTenTecTt588Rem{.set = TenTecSet::Tt588Remote};

// The Skanti 8250's record (the DX-77T takes the defaults).
constexpr AlincoSkantiRecord kAlincoSkanti8250{.skanti_commands = true};

// The text radios' records: JRC receivers, text radios and channel radios.
constexpr TextRadioRecord kTextRadioCodan{
    .set = &kTextCodan, .done_line = "CODAN initialization completed", .mute_on_text = "mute selcall",
    .mute_off_text = "mute off"};
constexpr TextRadioRecord kTextRadioJst245{
    .set = &kTextJst245, .start_text = "H1", .freq_mode_outside_scan = true,
    .jrc_remote_reset_before_port = true};
constexpr TextRadioRecord kTextRadioHf2050{
    .set = &kTextHf2050, .start_text = "UN 00; BW 3200; SQ 0; NB 0; BF 0; RF 0;",
    .make = ReceiverMake::Collins, .agc_fast_text = "AG FA", .attenuator_on_text = "RF 40",
    .attenuator_off_text = "RF 0"};
constexpr TextRadioRecord kTextRadioNrd345{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD345 has been initialized"};
constexpr TextRadioRecord kTextRadioNrd525{
    .set = &kTextNrd525, .start_text = "H1", .done_line = "NRD525 has been initialized"};
constexpr TextRadioRecord kTextRadioNrd535{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD535 has been initialized"};
constexpr TextRadioRecord kTextRadioNrd535D{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD535D has been initialized"};
constexpr TextRadioRecord kTextRadioNrd545{
    .set = &kTextNrd545, .done_line = "NRD545 has been initialized", .jrc_level_255 = true};
constexpr TextRadioRecord kTextRadioWj8711{.set = &kTextWj, .done_line = "WJ8711 has been initialized"};
constexpr TextRadioRecord kTextRadioHf1000{.set = &kTextWj, .done_line = "HF1000 has been initialized"};
constexpr TextRadioRecord kTextRadioHf90M{
    .set = &kTextHf90m, .freq_mode_outside_scan = true, .channel_set = ChannelSet::Hf90m};
constexpr TextRadioRecord kTextRadioSdr1000{
    .set = &kTextSdr1000, .channel_log_line = "radio_set_channel = DB_SDR1000", .panel_tune_silent = true};
constexpr TextRadioRecord kTextRadioXk2100{
    .set = &kTextXk2100, .done_line = "XK-2100 has been initialized", .freq_mode_outside_scan = true,
    .channel_set = ChannelSet::Xk2100};
constexpr TextRadioRecord kTextRadioRa6790Gm{
    .set = &kTextRa6790gm, .start_text = "$1*S2", .make = ReceiverMake::Racal, .agc_fast_text = "$1M7",
    .attenuator_on_text = "$1A20", .attenuator_off_text = "$1A0"};
constexpr TextRadioRecord kTextRadioRa6830Jd{
    .set = &kTextRa6830jd, .start_text = "$85*S2,M6,A0,S5", .make = ReceiverMake::Racal,
    .agc_fast_text = "$85M5", .attenuator_on_text = "$85A20", .attenuator_off_text = "$85A0"};
constexpr TextRadioRecord kTextRadioR3030Stx1{
    .set = &kTextR3030Stx1, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
constexpr TextRadioRecord kTextRadioR3030Stx2{
    .set = &kTextR3030Stx2, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
constexpr TextRadioRecord kTextRadioR3030Stx3{
    .set = &kTextR3030Stx3, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
constexpr TextRadioRecord kTextRadioEk890{.set = &kTextEk89x, .channel_set = ChannelSet::Ek89x};
constexpr TextRadioRecord kTextRadioAr5000{
    .set = &kTextAr5000, .make = ReceiverMake::Aor, .attenuator_on_text = "AT2",
    .attenuator_off_text = "AT0"};
constexpr TextRadioRecord kTextRadioR8{
    .set = &kTextDrakeR8, .done_line = "DRAKE R8 has been initialized", .make = ReceiverMake::Drake};
constexpr TextRadioRecord kTextRadioR8A{
    .set = &kTextDrakeR8, .done_line = "DRAKE RA has been initialized", .make = ReceiverMake::Drake};
constexpr TextRadioRecord kTextRadioR8B{
    .set = &kTextDrakeR8, .done_line = "DRAKE RB has been initialized", .make = ReceiverMake::Drake};
constexpr TextRadioRecord kTextRadioTci8174{
    .set = &kTextTci8174, .make = ReceiverMake::Tci, .agc_fast_text = "a4", .attenuator_on_text = "bA0",
    .attenuator_off_text = "ba0"};
constexpr TextRadioRecord kTextRadioR2411U{
    .set = &kTextR2411u, .start_text = "T", .opening_label = "R2-411/U", .make = ReceiverMake::Cubic,
    .agc_fast_text = "AS", .agc_after_bandwidth = true, .attenuator_on_text = "G040",
    .attenuator_off_text = "G000"};
constexpr TextRadioRecord kTextRadioArone{
    .set = &kTextArOne, .make = ReceiverMake::Aor, .attenuator_on_text = "AT1",
    .attenuator_off_text = "AT0"};
constexpr TextRadioRecord kTextRadioAr8600{
    .set = &kTextAr8600, .make = ReceiverMake::Aor, .attenuator_on_text = "AT1",
    .attenuator_off_text = "AT0"};
constexpr TextRadioRecord kTextRadioEk2000{
    .set = &kTextEk2000, .start_text = "A00REM0", .done_line = "EK2000 has been initialized"};
constexpr TextRadioRecord kTextRadioSea235{
    .done_line = "SEA235 has been initialized", .freq_mode_outside_scan = true,
    .channel_set = ChannelSet::Sea235};

}  // namespace

const std::array<RadioTypeRow, kRadioTypeCount> kRadioTypeTable{{
    {.number = 0, .make_model = "no radio type known"},
    {.number = 1, .options_keyword = "GENERIC ICOM", .make_model = "Icom, any CI-V radio (generic)",
     .family = DriverFamily::IcomCiv, .civ_rec = &kCivGenericIcom, .freq_mode_steps = true, .ptt_command = true},
    {.number = 2, .options_keyword = "CODAN", .command_keyword = "CODAN", .report_name = "CODAN",
     .make_model = "Codan", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioCodan,
     .setup_before_port_line = "CODAN being initialized",
     .reply_acks = true, .freq_mode_steps = true, .emulation_sets_mode = true,
     .ptt_command = true, .ptt_on_text = "ptt on voice", .ptt_off_text = "ptt off",
     .mute_by_command = true,
     .shutdown_steps = kReleaseCodan},
    {.number = 3, .options_keyword = "DX77T", .command_keyword = "DX77T", .report_name = "ALINCO DX77T",
     .make_model = "Alinco DX-77T", .family = DriverFamily::AlincoSkanti,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .attenuator_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .tnc = {.shift = true, .sideband = true, .rtty = true}},
    {.number = 4, .options_keyword = "IC78", .command_keyword = "IC78", .report_name = "ICOM IC78",
     .make_model = "Icom IC-78", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc78, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true, .af_level_command = true,
     .mute_by_command = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}, .shutdown_steps = kReleaseCivAf, .panel_af_max = 255},
    {.number = 5, .options_keyword = "IC703", .command_keyword = "IC703", .report_name = "ICOM IC703",
     .make_model = "Icom IC-703", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc703, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .manual_ptt_swaps_data_mode = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivAf, .panel_af_max = 255, .channel_data_modes = true},
    {.number = 6, .options_keyword = "IC706", .command_keyword = "IC706", .report_name = "ICOM IC706",
     .make_model = "Icom IC-706", .family = DriverFamily::IcomCiv, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}},
    {.number = 7, .options_keyword = "IC706MkII", .command_keyword = "IC706MKII",
     .report_name = "ICOM IC706MkII", .make_model = "Icom IC-706MkII", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc706Mkii,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}},
    {.number = 8, .options_keyword = "IC706MkIIG", .command_keyword = "IC706MKIIG",
     .report_name = "ICOM IC706MkIIG", .make_model = "Icom IC-706MkIIG", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc706Mkiig,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .attenuator_command = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}},
    {.number = 9, .options_keyword = "IC707", .command_keyword = "IC707", .report_name = "ICOM IC707",
     .make_model = "Icom IC-707", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc707, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 10, .options_keyword = "IC718", .command_keyword = "IC718", .report_name = "ICOM IC718",
     .make_model = "Icom IC-718", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc718, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true, .af_level_command = true,
     .mute_by_command = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}, .shutdown_steps = kReleaseCivAf, .panel_af_max = 255},
    {.number = 11, .options_keyword = "IC725", .command_keyword = "IC725", .report_name = "ICOM IC725",
     .make_model = "Icom IC-725", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc725, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 12, .options_keyword = "IC726", .command_keyword = "IC726", .report_name = "ICOM IC726",
     .make_model = "Icom IC-726", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc726, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 13, .options_keyword = "IC728", .command_keyword = "IC728", .report_name = "ICOM IC728",
     .make_model = "Icom IC-728", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc728, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 14, .options_keyword = "IC729", .command_keyword = "IC729", .report_name = "ICOM IC729",
     .make_model = "Icom IC-729", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc729, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 15, .options_keyword = "IC735", .command_keyword = "IC735", .report_name = "ICOM IC735",
     .make_model = "Icom IC-735", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc735, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .tnc = {.shift = true, .sideband = true}},
    {.number = 16, .options_keyword = "IC736", .command_keyword = "IC736", .report_name = "ICOM IC736",
     .make_model = "Icom IC-736", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc736, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 17, .options_keyword = "IC737", .command_keyword = "IC737", .report_name = "ICOM IC737",
     .make_model = "Icom IC-737", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc737, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 18, .options_keyword = "IC738", .command_keyword = "IC738", .report_name = "ICOM IC738",
     .make_model = "Icom IC-738", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc738, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 19, .options_keyword = "IC746", .command_keyword = "IC746", .report_name = "ICOM IC746",
     .make_model = "Icom IC-746", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc746, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
     .antenna_ports = 2, .antenna_name = "IC-746", .antenna_on_port_change = true, .scan_start_splits = true,
     .scan_stop_unsplits = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255},
    {.number = 20, .options_keyword = "IC746PRO", .command_keyword = "IC746PRO", .report_name = "ICOM IC746PRO",
     .make_model = "Icom IC-746PRO", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc746Pro,
     .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .manual_ptt_swaps_data_mode = true, .attenuator_command = true,
     .af_level_command = true, .mute_by_command = true, .antenna_ports = 2, .antenna_name = "IC-746PRO",
     .antenna_on_port_change = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .panel_dig_u_mode = 22, .panel_dig_l = true, .channel_data_modes = true},
    {.number = 21, .options_keyword = "IC751", .command_keyword = "IC751", .report_name = "ICOM IC751",
     .make_model = "Icom IC-751", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc751, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true}},
    {.number = 22, .options_keyword = "IC756", .command_keyword = "IC756", .report_name = "ICOM IC756",
     .make_model = "Icom IC-756", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc756, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .attenuator_command = true, .af_level_command = true, .scan_start_splits = true,
     .scan_stop_unsplits = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseCivSplitOff},
    {.number = 23, .options_keyword = "IC756PRO", .command_keyword = "IC756PRO", .report_name = "ICOM IC756PRO",
     .make_model = "Icom IC-756PRO", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc756Pro,
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .emulation_sets_mode = true, .ptt_command = true,
     .manual_ptt_swaps_data_mode = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .antenna_ports = 2, .antenna_name = "IC-756PRO", .antenna_on_port_change = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .panel_dig_u_mode = 22, .panel_dig_l = true, .channel_data_modes = true},
    {.number = 24, .options_keyword = "IC756PROII", .command_keyword = "IC756PROII",
     .report_name = "ICOM IC756PROII", .make_model = "Icom IC-756PROII", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc756Proii,
     .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .manual_ptt_swaps_data_mode = true, .attenuator_command = true,
     .af_level_command = true, .mute_by_command = true, .antenna_ports = 2, .antenna_name = "IC-756PRO2",
     .antenna_on_port_change = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .panel_dig_u_mode = 22, .panel_dig_l = true, .channel_data_modes = true},
    {.number = 25, .options_keyword = "IC756PROIII", .command_keyword = "IC756PROIII",
     .report_name = "ICOM IC756PROIII", .make_model = "Icom IC-756PROIII", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc756Proiii,
     .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .manual_ptt_swaps_data_mode = true, .attenuator_command = true,
     .af_level_command = true, .mute_by_command = true, .antenna_ports = 2, .antenna_name = "IC-756PRO3",
     .antenna_on_port_change = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .panel_dig_u_mode = 22, .panel_dig_l = true, .channel_data_modes = true},
    {.number = 26, .options_keyword = "IC761", .command_keyword = "IC761", .report_name = "ICOM IC761",
     .make_model = "Icom IC-761", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc761, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .rtty = true}},
    {.number = 27, .options_keyword = "IC765", .command_keyword = "IC765", .report_name = "ICOM IC765",
     .make_model = "Icom IC-765", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc765, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true,
     .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true}, .shutdown_steps = kReleaseCivSplitOffPause},
    {.number = 28, .options_keyword = "IC775DSP", .command_keyword = "IC7751", .report_name = "ICOM IC775DSP",
     .make_model = "Icom IC-775DSP", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc775Dsp,
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .ptt_command = true, .scan_start_splits = true, .scan_stop_unsplits = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true}},
    {.number = 29, .options_keyword = "IC781", .command_keyword = "IC781", .report_name = "ICOM IC781",
     .make_model = "Icom IC-781", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc781, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .ptt_command = true,
     .scan_start_splits = true, .scan_stop_unsplits = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true}},
    {.number = 30, .options_keyword = "IC7000", .command_keyword = "IC7000", .report_name = "ICOM IC7000",
     .make_model = "Icom IC-7000", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc7000,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_at_scan_stop = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255},
    {.number = 31, .options_keyword = "IC7700", .command_keyword = "IC7700", .report_name = "ICOM IC7700",
     .make_model = "Icom IC-7700", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc7700,
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .emulation_sets_mode = true, .ptt_command = true,
     .manual_ptt_swaps_data_mode = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true,
     .scan_stop_unsplits = true, .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .channel_data_modes = true},
    {.number = 32, .options_keyword = "IC7800", .command_keyword = "IC7800", .report_name = "ICOM IC7800",
     .make_model = "Icom IC-7800", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc7800,
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .emulation_sets_mode = true, .ptt_command = true,
     .manual_ptt_swaps_data_mode = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .antenna_ports = 4, .antenna_name = "IC-7800", .antenna_on_port_change = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .vfo_a_after_tnc = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .panel_dig_u_mode = 22, .panel_dig_l = true, .channel_data_modes = true},
    {.number = 33, .options_keyword = "R71", .command_keyword = "R71", .report_name = "ICOM IC71",
     .make_model = "Icom R71 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR71,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 34, .options_keyword = "R72", .command_keyword = "R72", .report_name = "ICOM IC72",
     .make_model = "Icom R72 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR72,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 35, .options_keyword = "R75", .command_keyword = "R75", .report_name = "ICOM IC75",
     .make_model = "Icom R75 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR75,
     .freq_mode_steps = true, .emulation_sets_mode = true, .af_level_command = true, .mute_by_command = true,
     .shutdown_steps = kReleaseCivAf, .panel_af_max = 255},
    {.number = 36, .options_keyword = "R7000", .command_keyword = "R7000", .report_name = "ICOM IC7000",
     .make_model = "Icom R7000 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR7000,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 37, .options_keyword = "R7100", .command_keyword = "R7100", .report_name = "ICOM IC7100",
     .make_model = "Icom R7100 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR7100,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 38, .options_keyword = "R8500", .command_keyword = "R8500", .report_name = "ICOM IC8500",
     .make_model = "Icom R8500 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR8500,
     .freq_mode_steps = true, .emulation_sets_mode = true, .af_level_command = true, .mute_by_command = true,
     .shutdown_steps = kReleaseCivAf, .panel_af_max = 255},
    {.number = 39, .options_keyword = "R9000", .command_keyword = "R9000", .report_name = "ICOM IC9000",
     .make_model = "Icom R9000 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR9000,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 40, .options_keyword = "R9500", .command_keyword = "R9500", .report_name = "ICOM IC9500",
     .make_model = "Icom R9500 receiver", .family = DriverFamily::IcomCiv, .civ_rec = &kCivR9500,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true, .mute_by_command = true,
     .antenna_ports = 3, .antenna_name = "IC-R9500", .antenna_on_port_change = true,
     .antenna_on_channel_only = true, .shutdown_steps = kReleaseCivAf, .panel_af_max = 255},
    {.number = 41, .options_keyword = "ICM700PRO", .command_keyword = "ICM700PRO",
     .report_name = "ICOM ICF700PRO", .make_model = "Icom M700PRO marine", .family = DriverFamily::IcomMarine, .marine_rec = &kMarineIcm700Pro,
     .setup_label = "IC-M700PRO",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 42, .options_keyword = "ICM710", .command_keyword = "ICM710", .report_name = "ICOM ICM710",
     .make_model = "Icom M710 marine", .family = DriverFamily::IcomMarine, .setup_label = "IC-M710",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true, .fsk = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 43, .options_keyword = "ICM710RT", .command_keyword = "ICM710RT", .report_name = "ICOM ICM710RT",
     .make_model = "Icom M710RT marine", .family = DriverFamily::IcomMarine, .marine_rec = &kMarineIcm710Rt,
     .setup_label = "IC-M710RT",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 44, .options_keyword = "ICM801E", .command_keyword = "ICM801E", .report_name = "ICOM ICM801E",
     .make_model = "Icom M801E marine", .family = DriverFamily::IcomMarine, .marine_rec = &kMarineIcm801E,
     .setup_label = "IC-M801E",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 45, .options_keyword = "ICM802", .command_keyword = "ICM802", .report_name = "ICOM ICM802",
     .make_model = "Icom M802 marine", .family = DriverFamily::IcomMarine, .marine_rec = &kMarineIcm802, .setup_label = "IC-M802",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 46, .options_keyword = "ICF7000", .command_keyword = "ICF7000", .report_name = "ICOM ICF7000",
     .make_model = "Icom F7000", .family = DriverFamily::IcomMarine, .marine_rec = &kMarineIcf7000, .setup_label = "IC-F7000",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseIcomMarine, .panel_af_max = 255},
    {.number = 47, .options_keyword = "JST245", .command_keyword = "JST245", .report_name = "JRC JST245",
     .make_model = "JRC JST-245", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioJst245, .setup_label = "JST-245",
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .emulation_sets_mode = true, .ptt_command = true, .ptt_on_text = "X1", .ptt_off_text = "X0",
     .af_level_command = true, .mute_by_command = true, .antenna_ports = 3,
     .antenna_error = "JRC radios only support 3 ports.", .antenna_on_port_change = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true}, .shutdown_steps = kReleaseFamilyAfShutdown,
     .panel_af_max = 100},
    {.number = 48, .make_model = "none"},
    {.number = 49, .options_keyword = "K505DSP", .command_keyword = "K505DSP", .report_name = "KACHAINA 505DSP",
     .make_model = "Kachina 505DSP", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedK505Dsp,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_operator_ignored = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
     .shutdown_steps = kReleaseK505dsp, .panel_af_max = 100},
    {.number = 50, .make_model = "none"},
    {.number = 51, .options_keyword = "KENWOOD", .command_keyword = "KENWOOD",
     .report_name = "KENWOOD 4800 baud", .make_model = "Kenwood transceiver, 4800 baud",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_freq = true, .emulation_sets_mode = true,
     .ptt_command = true, .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
     .antenna_ports = 2, .antenna_name = "Kenwood radio", .antenna_on_port_change = true,
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .split_while_scanning = true},
     .shutdown_steps = kReleaseKenwood, .panel_af_max = 255, .panel_af_by_kenwood_model = true, .channel_data_modes = true},
    {.number = 52, .options_keyword = "KENWOOD3", .command_keyword = "KENWOOD3",
     .report_name = "KENWOOD 57600 baud", .make_model = "Kenwood transceiver, 57600 baud",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii3, .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_stop_unsplits = true},
    {.number = 53, .options_keyword = "KENWOOD2", .command_keyword = "KENWOOD2",
     .report_name = "KENWOOD 9600 baud", .make_model = "Kenwood transceiver, 9600 baud",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii2, .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_stop_unsplits = true},
    {.number = 54, .options_keyword = "KENWOOD4", .command_keyword = "KENWOOD4",
     .report_name = "KENWOOD 115200 baud", .make_model = "Kenwood transceiver, 115200 baud",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii4, .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true, .tuner_stop = TunerStop::Off,
     .scan_stop_unsplits = true},
    {.number = 55, .options_keyword = "KENWOOD_HS", .command_keyword = "KENWOOD_HS",
     .report_name = "KENWOOD_HS 4800 baud", .make_model = "Kenwood transceiver, 4800 baud, HS variant",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAsciiHs, .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_freq = true, .emulation_sets_mode = true,
     .ptt_command = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_on_port_change = true, .antenna_after_channel = true, .tuner_command = true,
     .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .split_while_scanning = true},
     .shutdown_steps = kReleaseKenwood, .panel_af_max = 255, .panel_af_by_kenwood_model = true, .channel_data_modes = true},
    {.number = 56, .options_keyword = "KENWOOD3_HS", .report_name = "KENWOOD_HD 57600 baud",
     .make_model = "Kenwood transceiver, 57600 baud, HS variant", .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii3Hs,
     .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_stop_unsplits = true},
    {.number = 57, .options_keyword = "KENWOOD2_HS", .command_keyword = "KENWOOD2_HS",
     .report_name = "KENWOOD_HS 9600 baud", .make_model = "Kenwood transceiver, 9600 baud, HS variant",
     .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii2Hs, .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2,
     .antenna_name = "Kenwood radio", .antenna_after_channel = true, .tuner_command = true,
     .tuner_at_scan_stop = true, .scan_stop_unsplits = true},
    {.number = 58, .options_keyword = "KENWOOD4_HS", .report_name = "KENWOOD_HD 115200 baud",
     .make_model = "Kenwood transceiver, 115200 baud, HS variant", .family = DriverFamily::Kenwood, .kenwood_rec = &kKenwoodAscii4Hs,
     .split_sets_freq_mode = true,
     .ptt_command = true, .attenuator_command = true, .antenna_ports = 2, .antenna_name = "Kenwood radio",
     .antenna_after_channel = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .scan_stop_unsplits = true},
    {.number = 59, .options_keyword = "MICOM", .command_keyword = "MICOM", .report_name = "MICOM",
     .make_model = "MICOM", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedMicom, .own_reply = micom_identity_lines,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .panel_af_max = 255},
    {.number = 60, .options_keyword = "SGC2000", .command_keyword = "SGC2000", .report_name = "SGC SG2000",
     .make_model = "SGC SG-2000", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedSgc2000,
     .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::ChannelSelect}},
    {.number = 61, .options_keyword = "FT450", .command_keyword = "FT450", .report_name = "YAESU FT450",
     .make_model = "Yaesu FT-450", .family = DriverFamily::YaesuAscii, .yaesu_rec = &kYaesuFt450, .setup_label = "FT450",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::UsbD, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_at_scan_stop = true, .tnc = {.shift = true, .sideband = true, .pkt = true},
     .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255, .channel_data_modes = true},
    {.number = 62, .options_keyword = "FT450HS", .command_keyword = "FT450HS",
     .report_name = "YAESU FT450 RTS/CTS", .make_model = "Yaesu FT-450, RTS/CTS handshake",
     .family = DriverFamily::YaesuAscii, .yaesu_rec = &kYaesuFt450, .setup_label = "FT450",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true}, .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255},
    {.number = 63, .options_keyword = "FT650", .command_keyword = "FT650", .report_name = "YAESU FT650",
     .make_model = "Yaesu FT-650", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt650, .setup_script = &kSetupFt650,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseYaesuOff, .panel_narrow_am = true, .panel_narrow_cw = true},
    {.number = 64, .options_keyword = "FT757GX", .command_keyword = "FT757GX", .report_name = "YAESU FT757",
     .make_model = "Yaesu FT-757GX", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt757Gx, .setup_script = &kSetupFt757,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseFt757},
    {.number = 65, .options_keyword = "FT767", .command_keyword = "FT767GX", .report_name = "YAESU FT767",
     .make_model = "Yaesu FT-767GX", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt767, .setup_script = &kSetupFt767,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true},
     .shutdown_steps = kReleaseFt767},
    {.number = 66, .options_keyword = "FT600", .command_keyword = "FT600", .report_name = "YAESU FT600",
     .make_model = "Yaesu FT-600", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt600, .setup_script = &kSetupFt600,
     .setup_before_port_line = "FT-600 being initialized", .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::VfoAThenB, .sideband = true}},
    {.number = 67, .options_keyword = "FT817", .command_keyword = "FT817", .report_name = "YAESU FT817",
     .make_model = "Yaesu FT-817", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt817, .setup_script = &kSetupFt817,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::DataMode, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .yaesu_data_mode = true},
     .shutdown_steps = kReleaseFt817, .panel_cw_r = true},
    {.number = 68, .options_keyword = "FT817DIG", .command_keyword = "FT817DIG", .report_name = "YAESU FT817",
     .make_model = "Yaesu FT-817, data variant", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt817Dig,
     .setup_script = &kSetupFt817Dig, .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::DataMode, .ptt_command = true,
     .shutdown_steps = kReleaseFt817, .panel_tune_type = DB_FT817, .panel_dig_u_mode = 14, .panel_dig_u_text = " FT817 DIG ", .panel_cw_r = true, .panel_pkt = PanelPkt::SelectChannel0First},
    {.number = 69, .options_keyword = "VX1700", .command_keyword = "VX1700", .report_name = "VERTEX VX1700",
     .make_model = "Vertex VX-1700", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuVx1700, .setup_script = &kSetupVx1700,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::DataModeLongForm, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .yaesu_data_mode = true}, .panel_cw_r = true},
    {.number = 70, .options_keyword = "VX1700J2B", .command_keyword = "VX1700J2B",
     .report_name = "VERTEX VX1700", .make_model = "Vertex VX-1700, J2B variant",
     .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuVx1700J2B, .setup_script = &kSetupVx1700J2b,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::DataModeLongForm, .ptt_command = true, .panel_tune_type = DB_VX1700, .panel_dig_u_mode = 14, .panel_dig_u_text = " VX1700 J2B ", .panel_cw_r = true, .panel_pkt = PanelPkt::SelectChannel0First},
    {.number = 71, .options_keyword = "FT847", .command_keyword = "FT847", .report_name = "YAESU FT847",
     .make_model = "Yaesu FT-847", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt650, .setup_script = &kSetupFt847,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseYaesuOff},
    {.number = 72, .options_keyword = "FT890", .command_keyword = "FT890", .report_name = "YAESU FT890",
     .make_model = "Yaesu FT-890", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt890, .setup_script = &kSetupFt890,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true}, .panel_narrow_am = true, .panel_narrow_cw = true},
    {.number = 73, .options_keyword = "FT920", .command_keyword = "FT920", .report_name = "YAESU FT920",
     .make_model = "Yaesu FT-920", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt920, .setup_script = &kSetupFt920,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .data_sideband = true, .fsk = true, .fsk_r = true, .pkt = true},
     .shutdown_steps = kReleaseYaesuSplitOff, .panel_dig_u_mode = 22, .panel_dig_u_text = " DIG-U ", .panel_dig_l = true, .panel_cw_r = true, .panel_narrow_am = true, .panel_narrow_cw = true},
    {.number = 74, .options_keyword = "FT920DATA", .command_keyword = "FT920DATA",
     .report_name = "YAESU FT920 DATA", .make_model = "Yaesu FT-920, data variant",
     .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt920Data, .setup_script = &kSetupFt920Data, .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .shutdown_steps = kReleaseYaesuSplitOff},
    {.number = 75, .options_keyword = "FT950", .command_keyword = "FT950", .report_name = "YAESU FT950",
     .make_model = "Yaesu FT-950", .family = DriverFamily::YaesuAscii, .setup_label = "FT950",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_ports = 2,
     .antenna_error = "FT2000 only supports 4 ports, 5 is RX only.", .antenna_on_port_change = true,
     .antenna_operator_error = "FT2000 only supports 2 ports, 5 is RX only.",
     .tuner_command = true, .tuner_at_scan_stop = true, .tnc = {.shift = true, .sideband = true, .pkt = true},
     .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255, .channel_data_modes = true},
    {.number = 76, .options_keyword = "FT950HS", .command_keyword = "FT950HS",
     .report_name = "YAESU FT950 RTS/CTS", .make_model = "Yaesu FT-950, RTS/CTS handshake",
     .family = DriverFamily::YaesuAscii, .setup_label = "FT950",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_ports = 2,
     .antenna_error = "FT2000 only supports 2 ports only.", .antenna_on_port_change = true,
     .antenna_operator_error = "FT2000 only supports 2 ports, 5 is RX only.", .tuner_command = true,
     .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true}, .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255},
    {.number = 77, .options_keyword = "FT980", .command_keyword = "FT980", .report_name = "YAESU FT980",
     .make_model = "Yaesu FT-980", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt767, .setup_script = &kSetupFt980,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseFt980},
    {.number = 78, .options_keyword = "FT990", .command_keyword = "FT990", .report_name = "YAESU FT990",
     .make_model = "Yaesu FT-990", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt990, .setup_script = &kSetupFt990,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true, .split_after_shift = true},
     .shutdown_steps = kReleaseYaesuSplitOff, .panel_narrow_am = true, .panel_narrow_cw = true},
    {.number = 79, .options_keyword = "FT1000MP", .command_keyword = "FT1000", .report_name = "YAESU FT1000MP",
     .make_model = "Yaesu FT-1000MP", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt1000Mp, .setup_script = &kSetupFt1000mp,
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .pkt = true}, .panel_narrow_am = true, .panel_narrow_cw = true, .panel_fm_wide = true},
    {.number = 80, .options_keyword = "FT1000MP_QSS", .command_keyword = "FT1000_QSS",
     .report_name = "YAESU FT1000MMP QS/S", .make_model = "Yaesu FT-1000MP with QS/S",
     .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt1000MpQss, .setup_script = &kSetupFt1000mpQss, .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .tuner_command = true, .tuner_at_scan_stop = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseFt1000mpQss, .panel_narrow_am = true, .panel_narrow_cw = true},
    {.number = 81, .options_keyword = "FTDX9000", .command_keyword = "FTDX9000",
     .report_name = "YAESU FTdx9000", .make_model = "Yaesu FTdx9000", .family = DriverFamily::YaesuAscii, .yaesu_rec = &kYaesuFtdx9000,
     .setup_label = "FTdx-9000", .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_ports = 4,
     .antenna_error = "FTdx9000 only supports 4 ports, 5 is RX only.", .antenna_on_port_change = true,
     .antenna_operator_error = "FTdx9000 only supports 4 ports, 5 is RX only.",
     .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true}, .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255},
    {.number = 82, .options_keyword = "FT2000", .command_keyword = "FT2000", .report_name = "YAESU FT2000",
     .make_model = "Yaesu FT-2000", .family = DriverFamily::YaesuAscii, .setup_label = "FT2000",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_ports = 2,
     .antenna_error = "FT2000 only supports 2 ports only.", .antenna_on_port_change = true,
     .antenna_operator_error = "FT2000 only supports 2 ports, 5 is RX only.", .tuner_command = true,
     .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true}, .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255},
    {.number = 83, .options_keyword = "FT2000HS", .command_keyword = "FT2000HS",
     .report_name = "YAESU FT2000 RTS/CTS", .make_model = "Yaesu FT-2000, RTS/CTS handshake",
     .family = DriverFamily::YaesuAscii, .setup_label = "FT2000",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .antenna_ports = 2,
     .antenna_error = "FT2000 only supports 4 ports, 5 is RX only.", .antenna_on_port_change = true,
     .antenna_operator_error = "FT2000 only supports 2 ports, 5 is RX only.",
     .tuner_command = true, .tuner_at_scan_stop = true,
     .tnc = {.shift = true, .sideband = true, .pkt = true}, .shutdown_steps = kReleaseYaesuTextAf, .panel_af_max = 255},
    {.number = 84, .options_keyword = "FRG100", .command_keyword = "FRG100", .report_name = "YAESU FRG100",
     .make_model = "Yaesu FRG-100 receiver", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFrg100, .setup_script = &kSetupFrg100,
     .setup_before_port_line = "FRG-100B being initialized", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 85, .options_keyword = "FRG8800", .command_keyword = "FRG8800", .report_name = "YAESU FRG8800",
     .make_model = "Yaesu FRG-8800 receiver", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFrg100, .setup_script = &kSetupFrg8800,
     .setup_before_port_line = "FRG-8800 being initialized", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseFrg8800},
    {.number = 86, .options_keyword = "VR5000", .command_keyword = "VR5000", .report_name = "YAESU VR5000",
     .make_model = "Yaesu VR-5000 receiver", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFrg100, .setup_script = &kSetupVr5000,
     .setup_before_port_line = "VR-5000 being initialized", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseVr5000},
    {.number = 87, .options_keyword = "HF2050", .command_keyword = "HF2050BRD",
     .report_name = "COLLINS HF2050", .make_model = "Collins HF-2050", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioHf2050,
     .setup_label = "HF2050",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .attenuator_command = true,
     .panel_isb = true},
    {.number = 88, .options_keyword = "NRD345", .command_keyword = "NRD345", .report_name = "JRC NRD345",
     .make_model = "JRC NRD-345 receiver", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioNrd345,
     .setup_before_port_line = "NRD345 being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseRemoteOffH0},
    {.number = 89, .options_keyword = "NRD525", .command_keyword = "NRD525", .report_name = "JRC NRD525",
     .make_model = "JRC NRD-525 receiver", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioNrd525,
     .setup_before_port_line = "NRD525 being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseRemoteOffH0},
    {.number = 90, .options_keyword = "NRD535", .command_keyword = "NRD535", .report_name = "JRC NRD535",
     .make_model = "JRC NRD-535 receiver", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioNrd535,
     .setup_before_port_line = "NRD535 being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseRemoteOffH0},
    {.number = 91, .options_keyword = "NRD535D", .command_keyword = "NRD535D", .report_name = "JRC NRD535D",
     .make_model = "JRC NRD-535D receiver", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioNrd535D,
     .setup_before_port_line = "NRD535D being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseRemoteOffH0},
    {.number = 92, .options_keyword = "NRD545", .command_keyword = "NRD545", .report_name = "JRC NRD545",
     .make_model = "JRC NRD-545 receiver", .family = DriverFamily::JrcReceiver, .text_rec = &kTextRadioNrd545,
     .setup_before_port_line = "NRD545 being initialized",
     .reply_acks = true, .freq_mode_steps = true,
     .emulation_sets_mode = true, .af_level_command = true, .mute_by_command = true, .mute_not_on_link = true,
     .shutdown_steps = kReleaseFamilyAfShutdown, .panel_af_max = 100},
    {.number = 93, .options_keyword = "WJ8711", .command_keyword = "WJ8711",
     .report_name = "WATKINS JOHNSON WJ-8711", .make_model = "Watkins-Johnson WJ-8711 receiver",
     .family = DriverFamily::TextRadio, .text_rec = &kTextRadioWj8711, .setup_before_port_line = "WJ8711 being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 94, .options_keyword = "HF1000", .command_keyword = "HF1000",
     .report_name = "WATKINS JOHNSON HF-1000", .make_model = "Watkins-Johnson HF-1000 receiver",
     .family = DriverFamily::TextRadio, .text_rec = &kTextRadioHf1000, .setup_before_port_line = "HF1000 being initialized",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 95, .options_keyword = "HF90M", .make_model = "HF90M", .family = DriverFamily::ChannelRadio, .text_rec = &kTextRadioHf90M,
     .reply_acks = true,
     .shutdown_steps = kReleaseHf90m},
    {.number = 96, .options_keyword = "RF350", .command_keyword = "RF350", .report_name = "HARRIS RF350",
     .make_model = "Harris RF-350", .family = DriverFamily::Harris,
     .setup_before_port_line = "RF350 being initialized",
     .setup_label = "RF350", .tnc = {.shift = true, .sideband = true}},
    {.number = 97, .options_keyword = "RF350ALK", .command_keyword = "RF350ALK",
     .report_name = "HARRIS RF350ALK", .make_model = "Harris RF-350, ALK variant",
     .family = DriverFamily::Harris, .harris_rec = &kHarrisRf350Alk,
     .setup_before_port_line = "RF350ALK being initialized",
     .setup_label = "RF350ALK",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .mute_by_command = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true},
     .shutdown_steps = kReleaseRf350Alk},
    {.number = 98, .options_keyword = "RF350ALK_TNC", .command_keyword = "RF350ALK_AUD2",
     .report_name = "HARRIS RF350ALK TNC", .make_model = "Harris RF-350, ALK variant through a TNC",
     .family = DriverFamily::Harris, .harris_rec = &kHarrisRf350AlkTnc,
     .setup_before_port_line = "RF350ALK TNC being initialized",
     .setup_label = "RF350ALK TNC",
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .mute_by_command = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true, .rtty = true},
     .shutdown_steps = kReleaseRf350Alk},
    {.number = 99, .options_keyword = "RF350KWT", .command_keyword = "RF350KWT",
     .report_name = "HARRIS RF350KWT", .make_model = "Harris RF-350, KWT variant",
     .family = DriverFamily::Harris, .harris_rec = &kHarrisRf350Kwt,
     .setup_before_port_line = "RF350KWT being initialized",
     .setup_label = "RF350KWT", .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .ptt_on_text = "$1,K1", .ptt_off_text = "$1,K0",
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseRf350Kwt},
    {.number = 100, .options_keyword = "RF5022", .command_keyword = "RF5022", .report_name = "HARRIS RF5022",
     .make_model = "Harris RF-5022", .family = DriverFamily::Harris, .harris_rec = &kHarrisRf5022,
     .setup_before_port_line = "RF5022 being initialized", .setup_label = "RF5022",
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .ptt_on_text = "K On", .ptt_off_text = "K Off",
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true, .rtty = true}},
    {.number = 101, .options_keyword = "SDR1000", .command_keyword = "SDR1000", .make_model = "SDR-1000",
     .family = DriverFamily::TextRadio, .text_rec = &kTextRadioSdr1000, .setup_label = "SDR1000",
     .freq_mode_steps = true,
     .emulation_sets_mode = true, .emulation_data_mode = EmulationDataMode::UsbD, .ptt_command = true,
     .ptt_on_text = "TX;", .ptt_off_text = "RX;", .af_level_command = true, .panel_af_max = 100,
     .channel_data_modes = true},
    {.number = 102, .options_keyword = "TT516", .command_keyword = "TT516",
     .make_model = "Ten-Tec TT-516 (Argonaut V)", .family = DriverFamily::TenTec, .tentec_rec = &kTenTecTt516,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .ptt_on_text = "#1", .ptt_off_text = "#0",
     .manual_ptt_command = false, .attenuator_command = true, .tnc = {.shift = true, .sideband = true}},
    {.number = 103, .options_keyword = "TT538", .command_keyword = "TT538", .report_name = "TEN TEC TT538",
     .make_model = "Ten-Tec TT-538", .family = DriverFamily::TenTec, .tentec_rec = &kTenTecTt538,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .attenuator_command = true,
     .af_level_command = true, .mute_by_command = true,
     .tnc = {.shift = true, .sideband = true}, .shutdown_steps = kReleaseStarU, .panel_af_max = 127},
    {.number = 104, .options_keyword = "TT550", .command_keyword = "TT550", .report_name = "TEN TEC TT550",
     .make_model = "Ten-Tec TT-550 (Pegasus)", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecTt550,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .mute_not_on_link = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseTt550, .panel_af_max = 100},
    {.number = 105, .options_keyword = "TT550MA", .command_keyword = "TT550MA",
     .report_name = "TEN TEC TT550MA", .make_model = "Ten-Tec TT-550, MIC/AUX variant",
     .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecTt550Ma,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .af_level_command = true, .mute_by_command = true, .mute_not_on_link = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseTt550, .panel_af_max = 100},
    {.number = 106, .make_model = "none (only the emulator sets a TT-550 mode for it)", .panel_af_max = 255},
    {.number = 107, .options_keyword = "TT585", .command_keyword = "TT585", .report_name = "TEN TEC TT585",
     .make_model = "Ten-Tec TT-585", .family = DriverFamily::TenTec, .tentec_rec = &kTenTecTt585,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .tnc = {.shift = true, .sideband = true}, .panel_fsk = PanelFsk::Fsk},
    {.number = 108, .options_keyword = "TT586", .command_keyword = "TT586", .report_name = "TEN TEC TT586",
     .make_model = "Ten-Tec TT-586 (CI-V)", .family = DriverFamily::IcomCiv, .civ_rec = &kCivTt586,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true, .manual_ptt_command = false,
     .tnc = {.shift = true, .sideband = true}},
    {.number = 109, .options_keyword = "XK2100", .command_keyword = "XK2100", .report_name = "R&S XK2100",
     .make_model = "R&S XK2100", .family = DriverFamily::ChannelRadio, .text_rec = &kTextRadioXk2100,
     .reply_acks = true,
     .freq_mode_steps = true,
     .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true, .ptt_on_text = "X1",
     .ptt_off_text = "X0", .panel_pkt = PanelPkt::StoreOnly, .panel_fsk = PanelFsk::Nothing, .panel_isb = true},
    {.number = 110, .options_keyword = "RA6790GM", .command_keyword = "RA6790GM",
     .report_name = "RACAL RA6790GM", .make_model = "Racal RA6790GM receiver",
     .family = DriverFamily::TextRadio, .text_rec = &kTextRadioRa6790Gm, .setup_label = "RA6790GM",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .attenuator_command = true,
     .shutdown_steps = kReleaseRa6790gm},
    {.number = 111, .options_keyword = "RA6830JD", .command_keyword = "RA6830JD",
     .report_name = "RACAL RA6830JD", .make_model = "Racal RA6830JD receiver",
     .family = DriverFamily::TextRadio, .text_rec = &kTextRadioRa6830Jd, .setup_label = "RA6830JD",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .attenuator_command = true,
     .shutdown_steps = kReleaseRa6830jd},
    {.number = 112, .options_keyword = "PCR1000", .command_keyword = "PCR1000", .report_name = "ICOM PCR1000",
     .make_model = "Icom PCR-1000 receiver", .family = DriverFamily::IcomMarine, .marine_rec = &kMarinePcr1000, .setup_label = "PCR-1000",
     .reply_acks = true,
     .emulation_sets_mode = true, .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
     .shutdown_steps = kReleasePcr, .panel_af_max = 100, .panel_narrow_am = true},
    {.number = 113, .options_keyword = "PCR1500", .command_keyword = "PCR1500", .report_name = "ICOM PCR1500",
     .make_model = "Icom PCR-1500 receiver", .family = DriverFamily::IcomMarine, .marine_rec = &kMarinePcr1500, .setup_label = "PCR-1500",
     .reply_acks = true,
     .emulation_sets_mode = true, .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
     .shutdown_steps = kReleasePcr, .panel_af_max = 100, .panel_narrow_am = true},
    {.number = 114, .options_keyword = "R3030STX1", .command_keyword = "R3030STX1",
     .report_name = "CUBIC R3030STX1", .make_model = "Cubic R3030, STX 1", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR3030Stx1,
     .setup_label = "R3030 STX1", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseR3030Stx1},
    {.number = 115, .options_keyword = "R3030STX2", .command_keyword = "R3030STX2",
     .report_name = "CUBIC R3030STX2", .make_model = "Cubic R3030, STX 2", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR3030Stx2,
     .setup_label = "R3030 STX2", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseR3030Stx2},
    {.number = 116, .options_keyword = "R3030STX3", .command_keyword = "R3030STX4",
     .report_name = "CUBIC R3030STX3", .make_model = "Cubic R3030, STX 3", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR3030Stx3,
     .setup_label = "R3030 STX3", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseR3030Stx3},
    {.number = 117, .options_keyword = "RX320", .command_keyword = "RX320", .report_name = "TEN TEX RX320",
     .make_model = "Ten-Tec RX-320 receiver", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecRx320,
     .emulation_sets_mode = true, .af_level_command = true, .mute_by_command = true,
     .shutdown_steps = kReleaseFamilyMuteOff, .panel_af_max = 100, .panel_narrow_am = true},
    {.number = 118, .options_keyword = "RX330", .command_keyword = "RX330", .report_name = "TEN TEX RX330",
     .make_model = "Ten-Tec RX-330 receiver", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecRx330,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseRemoteOffR0, .panel_isb = true},
    {.number = 119, .options_keyword = "RX331", .command_keyword = "RX331", .report_name = "TEN TEX RX331",
     .make_model = "Ten-Tec RX-331 receiver", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecRx331,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseRemoteOffR0, .panel_isb = true},
    {.number = 120, .options_keyword = "RX340", .command_keyword = "RX340", .report_name = "TEN TEX RX340",
     .make_model = "Ten-Tec RX-340 receiver", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecRx340,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .shutdown_steps = kReleaseRemoteOffR0, .panel_isb = true},
    {.number = 121, .options_keyword = "RX350", .command_keyword = "RX350", .report_name = "TEN TEX RX350",
     .make_model = "Ten-Tec RX-350 receiver", .family = DriverFamily::TenTecReceiver, .tentec_rec = &kTenTecRx350,
     .freq_mode_steps = true, .emulation_sets_mode = true, .af_level_command = true, .mute_by_command = true,
     .mute_not_on_link = true, .shutdown_steps = kReleaseStarU, .panel_af_max = 127},
    {.number = 122, .options_keyword = "RF590", .command_keyword = "RF590", .report_name = "HARRIS RF590",
     .make_model = "Harris RF-590 receiver", .family = DriverFamily::Harris, .harris_rec = &kHarrisRf590,
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 123, .options_keyword = "RF590A", .command_keyword = "RF590A", .report_name = "HARRIS RF590A",
     .make_model = "Harris RF-590A receiver", .family = DriverFamily::Harris, .harris_rec = &kHarrisRf590A,
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true, .panel_isb = true},
    {.number = 124, .options_keyword = "EK890", .command_keyword = "EK890", .report_name = "R&S EK890",
     .make_model = "R&S EK890 receiver", .family = DriverFamily::ChannelRadio, .text_rec = &kTextRadioEk890, .reply_acks = true,
     .emulation_sets_mode = true},
    {.number = 125, .options_keyword = "EK896", .command_keyword = "EK896", .report_name = "R&S EK896",
     .make_model = "R&S EK896 receiver", .family = DriverFamily::ChannelRadio, .text_rec = &kTextRadioEk890, .reply_acks = true,
     .emulation_sets_mode = true},
    {.number = 126, .options_keyword = "SKANTI-8250", .command_keyword = "SKANTI8250",
     .report_name = "SKNATI 8250", .make_model = "Skanti 8250", .family = DriverFamily::AlincoSkanti, .alinco_rec = &kAlincoSkanti8250,
     .emulation_sets_mode = true, .ptt_command = true, .mute_by_command = true,
     .shutdown_steps = kReleaseFamilyMuteOffShutdown},
    {.number = 127, .options_keyword = "AR5000", .command_keyword = "AR5000", .report_name = "AOR AR5000",
     .make_model = "AOR AR5000 receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioAr5000, .setup_label = "AR5000",
     .freq_mode_steps = true,
     .emulation_sets_mode = true, .attenuator_command = true},
    {.number = 128, .options_keyword = "AR7030", .command_keyword = "AR7030",
     .make_model = "AOR AR7030 receiver", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedAr7030,
     .setup_before_port_line = "AR7030 being initialized",
     .emulation_sets_mode = true},
    {.number = 129, .options_keyword = "R8", .command_keyword = "R8", .report_name = "DRAKE R8",
     .make_model = "Drake R8 receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR8,
     .setup_before_port_line = "DRAKE R8 has being initialized",
     .reply_acks = true,
     .freq_mode_steps = true,
     .emulation_sets_mode = true},
    {.number = 130, .options_keyword = "R8A", .command_keyword = "R8A", .report_name = "DRAKE R8A",
     .make_model = "Drake R8A receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR8A,
     .setup_before_port_line = "DRAKE R8A has being initialized",
     .reply_acks = true,
     .freq_mode_steps = true,
     .emulation_sets_mode = true},
    {.number = 131, .options_keyword = "R8B", .command_keyword = "R8B", .report_name = "DRAKE R8B",
     .make_model = "Drake R8B receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR8B,
     .setup_before_port_line = "DRAKE R8B has being initialized",
     .reply_acks = true,
     .freq_mode_steps = true,
     .emulation_sets_mode = true},
    {.number = 132, .options_keyword = "TCI8174", .command_keyword = "TCI8174", .report_name = "TCI 8174",
     .make_model = "TCI 8174 receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioTci8174,
     .setup_before_port_line = "TCI8174 being initialized", .setup_label = "TCI8174", .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .attenuator_command = true,
     .af_level_command = true,
     .mute_by_command = true, .mute_not_on_link = true, .shutdown_steps = kReleaseTci8174,
     .panel_af_max = 125, .panel_isb = true},
    {.number = 133, .options_keyword = "NONE", .options_alias = "FT100", .command_keyword = "NONE",
     .report_name = "YAESU FT100", .make_model = "no radio", .own_reply = radio_reply_ack_any},
    {.number = 134, .options_keyword = "FT897", .command_keyword = "FT897", .report_name = "YAESU FT897",
     .make_model = "Yaesu FT-897", .family = DriverFamily::YaesuFiveByte, .yaesu_rec = &kYaesuFt817, .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .ptt_command = true,
     .tnc = {.shift = true, .sideband = true}, .shutdown_steps = kReleaseFt817},
    {.number = 135, .options_keyword = "GENERIC", .make_model = "generic radio described by a command file",
     .family = DriverFamily::GenericFile, .shutdown_steps = kReleaseFamilyShutdown},
    {.number = 136, .options_keyword = "DLL-RADIO", .make_model = "plug-in radio library",
     .family = DriverFamily::PluginLibrary, .ptt_command = true, .shutdown_steps = kReleaseFamilyShutdown},
    {.number = 137, .make_model = "none"},
    {.number = 138, .options_keyword = "RF5800", .command_keyword = "PRC150", .report_name = "HARRIS RF5800",
     .make_model = "Harris RF-5800", .family = DriverFamily::Harris, .harris_rec = &kHarrisRf5800,
     .setup_before_port_line = "RF5800 being initialized", .setup_label = "RF5800",
     .reply_acks = true,
     .freq_mode_steps = true, .split_sets_freq_mode = true,
     .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true, .rtty = true}},
    {.number = 139, .options_keyword = "R2411U", .command_keyword = "R2411U", .report_name = "CUBIC R2411U",
     .make_model = "Cubic R2411U receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioR2411U, .setup_label = "R-2411/U",
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true,
     .attenuator_command = true,
     .shutdown_steps = kReleaseR2411u},
    {.number = 140, .options_keyword = "ARONE", .command_keyword = "AR1", .report_name = "AOR ARONE",
     .make_model = "AOR AR-ONE receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioArone, .setup_label = "AR ONE",
     .freq_mode_steps = true,
     .emulation_sets_mode = true, .attenuator_command = true},
    {.number = 141, .options_keyword = "AR8600", .command_keyword = "AR8600", .report_name = "AOR AR8600",
     .make_model = "AOR AR8600 receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioAr8600, .setup_label = "AR8600",
     .freq_mode_steps = true,
     .emulation_sets_mode = true, .attenuator_command = true},
    {.number = 142, .options_keyword = "TK80", .command_keyword = "TK80", .report_name = "TK80",
     .make_model = "TK-80", .family = DriverFamily::KenwoodTk, .kenwood_rec = &kKenwoodTk80,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .tuner_command = true, .tuner_stop = TunerStop::Nothing,
     .tnc = {.shift = true, .sideband = true, .fsk = true}, .panel_af_max = 100},
    {.number = 143, .options_keyword = "TK90", .command_keyword = "TK90", .report_name = "TK90",
     .make_model = "TK-90", .family = DriverFamily::KenwoodTk, .kenwood_rec = &kKenwoodTk90,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_stop = TunerStop::Nothing, .tnc = {.shift = true, .sideband = true, .fsk = true}, .panel_af_max = 31},
    {.number = 144, .options_keyword = "TK90_HS", .command_keyword = "TK90_HS", .report_name = "TK90_HS",
     .make_model = "TK-90, high speed", .family = DriverFamily::KenwoodTk, .kenwood_rec = &kKenwoodTk90,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true, .tuner_command = true,
     .tuner_stop = TunerStop::Nothing, .tnc = {.shift = true, .sideband = true, .fsk = true}, .panel_af_max = 31},
    {.number = 145, .options_keyword = "LCR2000", .command_keyword = "LCR2000", .report_name = "LCR2000",
     .make_model = "LCR-2000", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedLcr2000,
     .freq_mode_steps = true, .emulation_sets_mode = true, .af_level_command = true,
     .shutdown_steps = kReleaseLcr2000, .panel_af_max = 100},
    {.number = 146, .options_keyword = "EK2000", .command_keyword = "EK2000", .report_name = "R&S EK2000",
     .make_model = "R&S EK2000 receiver", .family = DriverFamily::TextRadio, .text_rec = &kTextRadioEk2000,
     .reply_acks = true,
     .freq_mode_steps = true, .emulation_sets_mode = true, .shutdown_steps = kReleaseEk2000},
    {.number = 147, .options_keyword = "R10", .report_name = "ICOM IC10", .make_model = "Icom R10 receiver",
     .family = DriverFamily::IcomCiv, .civ_rec = &kCivR10, .freq_mode_steps = true,
     .emulation_sets_mode = true},
    {.number = 148, .options_keyword = "R20", .report_name = "ICOM IC20", .make_model = "Icom R20 receiver",
     .family = DriverFamily::IcomCiv, .civ_rec = &kCivR20, .freq_mode_steps = true,
     .emulation_sets_mode = true},
    {.number = 149, .options_keyword = "IC7200", .command_keyword = "IC7200", .report_name = "ICOM IC7200",
     .make_model = "Icom IC-7200", .family = DriverFamily::IcomCiv, .civ_rec = &kCivIc7200,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .ptt_command = true,
     .manual_ptt_swaps_data_mode = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .tuner_command = true, .tuner_at_scan_stop = true,
     .vfo_a_after_tnc = true, .tnc = {.shift = true, .sideband = true, .fsk = true, .fsk_r = true, .rtty = true},
     .shutdown_steps = kReleaseCivSplitOffAf, .panel_af_max = 255, .channel_data_modes = true},
    {.number = 150, .options_keyword = "WJCSMA", .command_keyword = "WJCSMA", .report_name = "WJCSMA",
     .make_model = "WJCSMA", .family = DriverFamily::FramedBinary, .framed_rec = &kFramedWjcsma,
     .setup_before_port_line = "WJCSMA being initialized",
     .freq_mode_steps = true, .emulation_sets_mode = true},
    {.number = 151, .options_keyword = "TT588RAD", .command_keyword = "TT588rad",
     .report_name = "TEN TEC TT588rad", .make_model = "Ten-Tec TT-588, radio port",
     .family = DriverFamily::TenTec, .tentec_rec = &kTenTecTt588Rad,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
     .ptt_on_text = "*1", .ptt_off_text = "*0",
     .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseTt588Rad, .panel_af_max = 127},
    {.number = 152, .options_keyword = "TT588REM", .command_keyword = "TT588rem",
     .report_name = "TEN TEC TT588rem", .make_model = "Ten-Tec TT-588, remote port",
     .family = DriverFamily::TenTec, .tentec_rec = &kTenTecTt588Rem,
     .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true,
     .emulation_data_mode = EmulationDataMode::UsbD, .ptt_command = true, .ptt_on_text = "*1", .ptt_off_text = "*0",
     .manual_ptt_swaps_data_mode = true, .attenuator_command = true, .af_level_command = true,
     .mute_by_command = true, .antenna_ports = 2, .antenna_error = "TT588 only supports 2 ports.",
     .antenna_on_port_change = true, .scan_start_splits = true, .scan_stop_unsplits = true,
     .tnc = {.shift = true, .sideband = true},
     .shutdown_steps = kReleaseStarU, .panel_af_max = 127, .channel_data_modes = true},
    {.number = 153, .options_keyword = "SEA235", .command_keyword = "SEA235", .report_name = "SEA235",
     .make_model = "SEA 235", .family = DriverFamily::ChannelRadio, .text_rec = &kTextRadioSea235,
     .setup_before_port_line = "SEA235 being initialized",
     .split_sets_freq_mode = true,
     .emulation_sets_mode = true},
    {.number = 154, .options_keyword = "RF3200", .command_keyword = "RF3200", .report_name = "HARRIS RF3200",
     .make_model = "Harris RF-3200", .family = DriverFamily::Harris, .harris_rec = &kHarrisRf3200,
     .reply_acks = true,
     .split_sets_freq_mode = true},
}};

namespace {
bool same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
}  // namespace

int radio_type_from_options_keyword(const char* text) {
  for (const RadioTypeRow& row : kRadioTypeTable) {
    if (same(row.options_keyword, text) || same(row.options_alias, text)) return row.number;
  }
  return 0;
}

int radio_type_from_command_keyword(const char* text) {
  for (const RadioTypeRow& row : kRadioTypeTable) {
    if (same(row.command_keyword, text)) return row.number;
  }
  return -1;
}

const char* radio_type_options_text(int type) {
  const char* k = radio_type_row(type).options_keyword;
  return k != nullptr ? k : "UNKNOWN";
}

const char* mode_code_keyword(int code) {
  for (const ModeCodeName& m : kModeCodeNames) {
    if (m.code == code) return m.keyword;
  }
  return nullptr;
}

int mode_code_from_keyword(const char* keyword) {
  for (const ModeCodeName& m : kModeCodeNames) {
    if (same(m.keyword, keyword)) return m.code;
  }
  return MODE_UNKNOWN_KEYWORD;
}

}  // namespace vesk
