// Test helper: the FC_ interface and the TVX_ interface behind one set of calls, so that one
// script runs on the process-wide engine and on an engine of its own.
#pragma once

#include <cstdint>
#include <string>

#include "tarvenix.h"
#include "tarvenix_engine.h"

namespace tarvenix_test {

// Puts two C interfaces behind classes with the same method names and parameters, so that one
// script, written as a template for instance, can run on either. ProcessFace works on the
// process-wide engine and passes no handle; OwnFace keeps one TVX_Engine pointer and puts it first
// in each call. Both open their engine in the constructor and close it in the destructor, and both
// hand back the interface's own codes unchanged. Texts come out through pointers, which textOr
// copies into a std::string, with "<null>" for a null pointer, so that a comparison can show it.
inline std::string textOr(const char* text) {
    return text != nullptr ? text : "<null>";
}

// The last message of an engine of its own.
inline std::string lastMessageOf(TVX_Engine* e) {
    // The pointer starts as null, so a call that writes no text gives "<null>" here instead of an
    // uninitialised read.
    const char* text = nullptr;
    TVX_GetLastMessage(e, &text);
    return textOr(text);
}

// The process-wide engine, started for the life of the face.
class ProcessFace {
  public:
    // The code of FC_Start is dropped, since a constructor has no result; a failed start shows in
    // the codes of the calls that follow.
    ProcessFace() { FC_Start(); }
    ~ProcessFace() {
        // Repeats until the result is no longer positive, so starts that a script made and left
        // open are closed too, and the next test does not inherit them.
        while (FC_Finish() > 0) {
        }
    }
    // A copy would run the destructor's loop a second time and finish an engine that the first
    // face still uses.
    ProcessFace(const ProcessFace&) = delete;
    ProcessFace& operator=(const ProcessFace&) = delete;

    int32_t freeId() { return FC_GetFreeExprID(); }
    int32_t compile(int32_t id, const char* s) { return FC_Compile(id, s); }
    int32_t calcNumber(int32_t id, double* r) { return FC_CalcNumber(id, r); }
    int32_t calcInteger(int32_t id, int32_t* r) { return FC_CalcInteger(id, r); }
    int32_t calcString(int32_t id, const char** r) { return FC_CalcString(id, r); }
    int32_t source(int32_t id, const char** r) { return FC_GetSource(id, r); }
    int32_t listing(int32_t id, const char** r) { return FC_GetPseudocodeListing(id, r); }
    int32_t tableSize(int32_t id) { return FC_GetTableSize(id); }
    int32_t varId(int32_t id, const char* n) { return FC_GetVarID(id, n); }
    int32_t varName(int32_t id, int32_t v, const char** r) { return FC_GetVarName(id, v, r); }
    int32_t setNumber(int32_t id, int32_t v, double x) { return FC_SetVarNumber(id, v, x); }
    int32_t setInteger(int32_t id, int32_t v, int32_t x) { return FC_SetVarInteger(id, v, x); }
    int32_t setString(int32_t id, int32_t v, const char* x) { return FC_SetVarString(id, v, x); }
    int32_t getNumber(int32_t id, int32_t v, double* r) { return FC_GetVarNumber(id, v, r); }
    int32_t getInteger(int32_t id, int32_t v, int32_t* r) { return FC_GetVarInteger(id, v, r); }
    int32_t getString(int32_t id, int32_t v, const char** r) { return FC_GetVarString(id, v, r); }
    int32_t lastMessage(const char** r) { return FC_GetLastMessage(r); }
    int32_t memoryReport(const char** r) { return FC_GetMemoryReport(r); }
};

// An engine of its own, made and freed with the face.
class OwnFace {
  public:
    OwnFace() : e_(TVX_NewEngine()) {}
    // Frees the engine with the face, so text pointers obtained from it must not be used after the
    // face goes out of scope.
    ~OwnFace() { TVX_FreeEngine(e_); }
    // Two faces with one pointer would free the same engine twice.
    OwnFace(const OwnFace&) = delete;
    OwnFace& operator=(const OwnFace&) = delete;

    // For the TVX_ calls that have no method here, such as TVX_GetErrorPosition. The face stays
    // the owner, so a caller must not free the pointer.
    TVX_Engine* engine() const { return e_; }
    int32_t freeId() { return TVX_GetFreeExprID(e_); }
    int32_t compile(int32_t id, const char* s) { return TVX_Compile(e_, id, s); }
    int32_t calcNumber(int32_t id, double* r) { return TVX_CalcNumber(e_, id, r); }
    int32_t calcInteger(int32_t id, int32_t* r) { return TVX_CalcInteger(e_, id, r); }
    int32_t calcString(int32_t id, const char** r) { return TVX_CalcString(e_, id, r); }
    int32_t source(int32_t id, const char** r) { return TVX_GetSource(e_, id, r); }
    int32_t listing(int32_t id, const char** r) { return TVX_GetPseudocodeListing(e_, id, r); }
    int32_t tableSize(int32_t id) { return TVX_GetTableSize(e_, id); }
    int32_t varId(int32_t id, const char* n) { return TVX_GetVarID(e_, id, n); }
    int32_t varName(int32_t id, int32_t v, const char** r) { return TVX_GetVarName(e_, id, v, r); }
    int32_t setNumber(int32_t id, int32_t v, double x) { return TVX_SetVarNumber(e_, id, v, x); }
    int32_t setInteger(int32_t id, int32_t v, int32_t x) { return TVX_SetVarInteger(e_, id, v, x); }
    int32_t setString(int32_t id, int32_t v, const char* x) {
        return TVX_SetVarString(e_, id, v, x);
    }
    int32_t getNumber(int32_t id, int32_t v, double* r) { return TVX_GetVarNumber(e_, id, v, r); }
    int32_t getInteger(int32_t id, int32_t v, int32_t* r) {
        return TVX_GetVarInteger(e_, id, v, r);
    }
    int32_t getString(int32_t id, int32_t v, const char** r) {
        return TVX_GetVarString(e_, id, v, r);
    }
    int32_t lastMessage(const char** r) { return TVX_GetLastMessage(e_, r); }
    int32_t memoryReport(const char** r) { return TVX_GetMemoryReport(e_, r); }

  private:
    // Set once in the constructor and not changed afterwards.
    TVX_Engine* e_;
};

}  // namespace tarvenix_test
