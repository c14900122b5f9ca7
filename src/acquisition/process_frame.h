// Turning one accepted data frame into the frame record, traces, spectra and sweep points.
//
// The stages, in order: the instrument's ring is unwrapped into time order and split into the
// six channels (Raw_Samples); the range codes become scales; a multi-rate frame is
// reconstructed; the record's fields are set, the recorder's samples staged and the traces filled
// (peak detection, high resolution, ring records); an analyser frame becomes sweep points; the
// statistics, the trigger fields and the sub-sample trigger position complete the record; then
// the calibration and analyser tools' per-frame hooks run. Everything runs on the worker; the
// painters read the result inside the worker's Synchronize. A redraw the multi-rate stage lets
// in between its transforms still sees the last frame's record whole: the new record replaces
// it only once that stage is done. Nothing is allocated per frame.
#pragma once

#include <cstddef>
#include <cstdint>

struct Worker_Snapshot;

// Whether a frame can be processed as its trailer describes it: the record length (pre- plus
// post-trigger count) fits the sample arrays, the analog and digital parts hold exactly the
// bytes the trailer's channel mask asks for at that length, and the ring write pointer and, where
// the frame uses it, the ring position lie inside the record. A frame that fails is dropped
// whole: it is counted as lost, never processed.
bool Frame_Is_Consistent(const uint8_t* trailer, size_t analog_len, size_t digital_len);

// Runs on the worker for the last accepted frame of a driver read: the analog byte stream,
// the digital byte stream and the 160-byte trailer. Takes the worker's snapshot for the
// settings. False, with nothing changed, for a frame that is not consistent.
bool Process_Frame(const uint8_t* analog, size_t analog_len, const uint8_t* digital,
                   size_t digital_len, const uint8_t* trailer);
// The same with the settings of a given snapshot.
bool Process_Frame(const Worker_Snapshot& snapshot, const uint8_t* analog, size_t analog_len,
                   const uint8_t* digital, size_t digital_len, const uint8_t* trailer);
