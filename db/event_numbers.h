// The station's event and timer numbers, all in one place: engine and protocol events
// 500-555, timers and the radio ports' numbers 1000-1090. The engine queue, the API queue, the
// timer slots, the radio ports' queues and the traces share this one number space, so every
// layer takes its numbers from here. The numbers are fixed: traces and the event-name table
// carry them. A number given twice does not compile (see event_number_is_named).
#pragma once

namespace vesk {

// X(NAME, NUMBER), ascending.
#define VESK_EVENT_NUMBERS(X) \
  X(EV_NULL_EVENT, 0) \
  X(EV_MIN_EVENT, 500) \
  X(EV_INITIALISE, 501) \
  X(EV_ALE_WORD, 502) \
  X(EV_ALE_TX_UNDERUN, 503) \
  X(EV_ALE_TIMER_COMPLETE, 504) \
  X(EV_RX_FRAME_BEGIN, 505) \
  X(EV_RX_TO, 506) \
  X(EV_RX_GP, 507) \
  X(EV_RX_WILD, 508) \
  X(EV_RX_WILD_NO_MATCH, 509) \
  X(EV_RX_THRU, 510) \
  X(EV_RX_NULL, 511) \
  X(EV_RX_MESSAGE_SECTION, 512) \
  X(EV_RX_FROM, 513) \
  X(EV_RX_AMD, 514) \
  X(EV_RX_QAMD, 515) \
  X(EV_RX_LQA, 516) \
  X(EV_RX_DTM, 517) \
  X(EV_RX_DBM, 518) \
  X(EV_RX_THIS_IS, 519) \
  X(EV_RX_THIS_WAS, 520) \
  X(EV_RX_THIS_IS_SOUND, 521) \
  X(EV_RX_THIS_WAS_SOUND, 522) \
  X(EV_RX_FRAME_END, 523) \
  X(EV_RX_ANYCALL, 524) \
  X(EV_RX_SELECTIVE_ANYCALL, 525) \
  X(EV_RX_ALLCALL, 526) \
  X(EV_RX_SELECTIVE_ALLCALL, 527) \
  X(EV_RX_INLINK_ADDRESS, 528) \
  X(EV_VOICE_DETECTED, 529) \
  X(EV_DIGITAL_DCD, 530) \
  X(EV_FRAME_FOR_ME, 531) \
  X(EV_FRAME_FOR_ME_CLEAR, 532) \
  X(EV_FRAME_NOT_FOR_ME, 533) \
  X(EV_FRAME_NOT_FOR_ME_CLEAR, 534) \
  X(EV_FRAME_GLOBAL_CLEAR, 535) \
  X(EV_FRAME_ALLCALL, 536) \
  X(EV_FRAME_ANYCALL, 537) \
  X(EV_TRANSMISSION_COMPLETE, 538) \
  X(EV_INITIATE_FRAME, 539) \
  X(EV_INITIATE_DATA_FRAME, 540) \
  X(EV_INITIATE_CLEAR, 541) \
  X(EV_INITIATE_THIS_WAS_SOUND, 542) \
  X(EV_INITIATE_THIS_IS_SOUND, 543) \
  X(EV_INITIATE_INDIVIDUAL_CALL, 544) \
  X(EV_INITIATE_NET_CALL, 545) \
  X(EV_INITIATE_GROUP_CALL, 546) \
  X(EV_INITIATE_KILL, 547) \
  X(EV_INITIATE_ALLCALL, 548) \
  X(EV_INITIATE_ANYCALL, 549) \
  X(EV_INITIATE_INLINKCALL, 550) \
  X(EV_INITIATE_POLL, 551) \
  X(EV_STOP_SCAN, 552) \
  X(EV_START_SCAN, 553) \
  X(EV_TOGGLE_SCANNING, 554) \
  X(EV_PARSER_ERROR, 555) \
  X(EV_SCAN_TIMER, 1000) \
  X(EV_DWELL_TIMER, 1001) \
  X(EV_SM_POLL_TIMER, 1002) \
  X(EV_TWRT_TIMER, 1003) \
  X(EV_TWR_TIMER, 1004) \
  X(EV_TWT_TIMER, 1005) \
  X(EV_SWT_TIMER, 1006) \
  X(EV_TWAN_TIMER, 1007) \
  X(EV_TWRN_TIMER, 1008) \
  X(EV_TWA_TIMER, 1009) \
  X(EV_KEYDOWN_TIMER, 1010) \
  X(EV_KEYUP_TIMER, 1011) \
  X(EV_VOICE_ID_TIMER, 1012) \
  X(EV_TWACK_TIMER, 1013) \
  X(EV_TWACK_RESP_TIMER, 1014) \
  X(EV_RADIO_TIMEOUT, 1015) \
  X(EV_RADIO_SCAN_COMMAND_SENT, 1016) \
  X(EV_INACTIVITY_TIMEOUT, 1017) \
  X(EV_LQA_AGE_TIMER, 1018) \
  X(EV_BREAK_TIMER_A, 1019) \
  X(EV_BREAK_TIMER_B, 1020) \
  X(EV_BREAK_TIMER_C, 1021) \
  X(EV_BREAK_TIMER_D, 1022) \
  X(EV_CHANNEL_LOAD_TIMER, 1023) \
  X(EV_TRANSPARENT_ESCAPE_TIMER, 1024) \
  X(EV_RADIO_CONFIG_TIMER, 1025) \
  X(EV_SKANTI_TIMER, 1026) \
  X(EV_SKANTI_TX_POLL_TIMER, 1027) \
  X(EV_RADIO_TX_POLL_TIMER, 1028) \
  X(EV_API_EVENT, 1029) \
  X(EV_AQC_FRAME_BEGIN, 1030) \
  X(EV_AQC_FRAME_END, 1031) \
  X(EV_AQC_CALL_PROBE, 1032) \
  X(EV_AQC_CALL_HANDSHAKE, 1033) \
  X(EV_AQC_INLINK, 1034) \
  X(EV_AQC_NOT_FOR_ME, 1035) \
  X(EV_AQC_ALLCALL_PROBE, 1036) \
  X(EV_AQC_ANYCALL_PROBE, 1037) \
  X(EV_AQC_TIS_SOUND_PROBE, 1038) \
  X(EV_AQC_TWS_SOUND_PROBE, 1039) \
  X(EV_RESET_MODEM, 1040) \
  X(EV_MAX_EVENT, 1041)  /* the engine queue takes numbers between EV_MIN_EVENT and this */ \
  X(EV_ATU_TIMEOUT, 1042) \
  X(EV_ATU_CONFIG_TIMER, 1043) \
  X(EV_ANT_TIMEOUT, 1044) \
  X(EV_ANT_SPARE_TIMER, 1045)  /* the antenna switch port's second number, routed to its queue */ \
  X(EV_TNC_TIMEOUT, 1046) \
  X(EV_TNC_SPARE_TIMER, 1047)  /* the TNC port's second number, routed to its queue */ \
  X(EV_AMD_REMOTE_PROTOCOL_NOT_SUPPPORTED_TIMER, 1048) \
  X(EV_AMD_REMOTE_CLOVER_TIMER, 1049) \
  X(EV_AMD_REMOTE_RCLOVER_TIMER, 1050) \
  X(EV_AMD_REMOTE_GTOR_TIMER, 1051) \
  X(EV_AMD_REMOTE_PACTOR_TIMER, 1052) \
  X(EV_AMD_REMOTE_PK232_TIMER, 1053) \
  X(EV_AMD_REMOTE_HK232_TIMER, 1054) \
  X(EV_AMD_REMOTE_PK900_TIMER, 1055) \
  X(EV_AMD_REMOTE_DSP1232_TIMER, 1057) \
  X(EV_AMD_REMOTE_DSP2232_TIMER, 1058) \
  X(EV_AMD_REMOTE_KAM_E_TIMER, 1059) \
  X(EV_AMD_REMOTE_KAM_PLUS_TIMER, 1060) \
  X(EV_AMD_REMOTE_KAM_XL_TIMER, 1061) \
  X(EV_AMD_REMOTE_KAM98_TIMER, 1062) \
  X(EV_AMD_REMOTE_SCSPTCI_TIMER, 1065) \
  X(EV_AMD_REMOTE_SCSPTCII_TIMER, 1066) \
  X(EV_AMD_REMOTE_HALDXP38_TIMER, 1067) \
  X(EV_AMD_REMOTE_HALDSP4100_TIMER, 1068) \
  X(EV_AMD_REMOTE_GENERIC_TIMER, 1069) \
  X(EV_AMD_REMOTE_MODEM_NOT_SUPPORTED_TIMER, 1070) \
  X(EV_AMD_REMOTE_LAST_TIMER, 1074)  /* the last of the remote-command reply timers */ \
  X(EV_SGC_SETUP_BREAK_TIMER, 1075)  /* SGC-2000 break chains and memory writes (to EV_SGC_MEMORIES_PROMPT_TIMER) */ \
  X(EV_SGC_SETUP_DONE_TIMER, 1076) \
  X(EV_SGC_LOAD_BREAK_TIMER, 1077) \
  X(EV_SGC_LOAD_CHANNEL_TIMER, 1078) \
  X(EV_SGC_MEMORY_WRITE_TIMER, 1080) \
  X(EV_SGC_WORKING_BREAK_TIMER, 1081) \
  X(EV_SGC_LOAD_WORKING_TIMER, 1082) \
  X(EV_SGC_MEMORIES_PROMPT_TIMER, 1083) \
  X(EV_AMD_RETRY_TIMER, 1084)  /* the next try of an AMD message */ \
  X(EV_KEY_TRANSMITTER_TIMER, 1085)  /* its expiry keys the transmitter */ \
  X(EV_ALK_FREQ_LOAD_TIMER, 1086)  /* the RF-350 ALK's delayed frequency load */ \
  X(EV_ALK_MEMORY_TIMER, 1087)  /* the RF-350 ALK's memory update steps */ \
  X(EV_RADIO_EMULATION_TIMEOUT, 1088) \
  X(EV_RADIO_EMULATION_SPARE_TIMER, 1089)  /* the emulation port's second number, routed to its queue */ \
  X(EV_XFER_REPORT_TIMER, 1090)  /* a file-transfer report is due */ \

enum EventNumber : int {
#define VESK_EVENT_ENUM(name, number) name = number,
  VESK_EVENT_NUMBERS(VESK_EVENT_ENUM)
#undef VESK_EVENT_ENUM
};

// True for a number the list names. Each number is a case label here, so a number given to
// two names is a duplicate case: the build fails.
constexpr bool event_number_is_named(int number) {
  switch (number) {
#define VESK_EVENT_CASE(name, number) case number:
    VESK_EVENT_NUMBERS(VESK_EVENT_CASE)
#undef VESK_EVENT_CASE
    return true;
    default:
      return false;
  }
}

}  // namespace vesk
