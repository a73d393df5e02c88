// What the MEX adapters need from the host: console and process-output
// sinks, the shape of an input matrix and its view for the synthesis, text
// and the files it names, the folder of the MEX file, and the user's
// request to stop a long call.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mex.h"
#if defined(octave_mex_h)
#include "octave/quit.h"
#endif
#include "tractus/call_check.hpp"
#include "tractus/input_file.hpp"
#include "tractus/synthesis.hpp"
#include "tractus/text_sink.hpp"

// The host looks the entry up by name; everything else stays inside the file.
#if defined(_WIN32)
#define TRACTUS_MEX_ENTRY __declspec(dllexport)
#else
#define TRACTUS_MEX_ENTRY __attribute__((visibility("default")))
#endif

namespace tractus::mex {

/// Text for the host console, gathered and handed to the host in one piece
/// by `flush`: each piece the host prints costs it a write to the terminal
/// or pipe, which for a trace of many short lines takes longer than the
/// call's numerics.
class GatheredConsoleSink final : public TextSink {
 public:
  void write(std::string_view text) override { text_ += text; }
  /// Prints what was gathered since the last flush.
  void flush() {
    if (text_.empty()) return;
    mexPrintf("%.*s", static_cast<int>(text_.size()), text_.data());
    text_.clear();
  }

 private:
  std::string text_;
};

/// Text for the host process's standard output (the data-file readers'
/// messages go there, not to the console). Given a gathered console, it
/// prints the console's text first, so the two keep their order.
class ProcessOutputSink final : public TextSink {
 public:
  ProcessOutputSink() = default;
  explicit ProcessOutputSink(GatheredConsoleSink& console) : console_(&console) {}
  void write(std::string_view text) override {
    if (console_ != nullptr) console_->flush();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

 private:
  GatheredConsoleSink* console_ = nullptr;
};

/// Rows, columns, and whether the data can be read as real doubles.
inline ArgumentShape shape_of(const mxArray* input) {
  const bool real_double = mxIsDouble(input) && !mxIsComplex(input) && !mxIsSparse(input);
  // Octave keeps a range or a diagonal matrix in compact form until its data
  // is asked for, and loses the dimension list that the column count builds
  // when that form is later expanded: 16 bytes per input and call. Asking
  // for the data first expands it before any dimension list exists.
  if (real_double) static_cast<void>(mxGetPr(input));
  return {mxGetM(input), mxGetN(input), real_double};
}

/// The shapes of the `count` inputs of a call.
inline std::vector<ArgumentShape> shapes_of(int count, const mxArray* inputs[]) {
  std::vector<ArgumentShape> shapes;
  shapes.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) shapes.push_back(shape_of(inputs[i]));
  return shapes;
}

/// The folder holding the loaded MEX file, or an empty path when the
/// platform cannot tell.
std::filesystem::path mex_file_folder();

/// Where an adapter looks for the data: the current folder (the empty
/// path), then the one beside the MEX file.
inline std::vector<std::filesystem::path> data_folders() { return {{}, mex_file_folder()}; }

/// Thrown by `stop_if_interrupted` when the user has interrupted the call
/// (Ctrl-C); the call then ends with the error "interrupted".
class Interrupted final : public std::exception {
 public:
  const char* what() const noexcept override { return "interrupted"; }
};

/// Answers a stop request that reached the host during the call: throws
/// `Interrupted` for an interrupt (SIGINT), and lets Octave end itself, its
/// own way, for a termination signal (SIGTERM, SIGHUP, SIGQUIT). Cheap when
/// nothing is pending. MATLAB offers no supported way to see a pending
/// Ctrl-C, so there it does nothing.
void stop_if_interrupted();

/// A real double input, its shape checked, as the synthesis reads it.
inline synthesis::MatrixView matrix_view(const mxArray* input) {
  return {mxGetPr(input), mxGetM(input), mxGetN(input)};
}

/// The seven inputs of the synthesis (nss, TAg0, TAgP, TF0, TAF1, TAF2, dx),
/// their shapes checked, as the synthesis reads them.
inline synthesis::SynthesisInput synthesis_input(const mxArray* inputs[]) {
  return {matrix_view(inputs[0]), matrix_view(inputs[1]), matrix_view(inputs[2]),
          matrix_view(inputs[3]), matrix_view(inputs[4]), matrix_view(inputs[5]),
          matrix_view(inputs[6])};
}

/// A signal as the column of doubles the host returns.
inline mxArray* signal_column(const std::vector<float>& signal) {
  mxArray* column = mxCreateDoubleMatrix(static_cast<mwSize>(signal.size()), 1, mxREAL);
  std::copy(signal.begin(), signal.end(), mxGetPr(column));
  return column;
}

/// A refused argument whose error carries the identifier the friendly
/// functions give theirs, so that one catch serves both.
class BadArgument final : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
inline constexpr const char* bad_argument_id = "tractus:badArgument";

/// Whether `value` is a character row (or an empty string), as a text input
/// must be.
inline bool is_text(const mxArray* value) {
  return mxIsChar(value) && mxGetNumberOfDimensions(value) == 2 && mxGetM(value) <= 1;
}

/// `text` in lower case, byte by byte (ASCII letters only), as option names
/// and choices are compared.
inline std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

/// Whether `value` is one real double, as a numeric option must be.
inline bool is_real_scalar(const mxArray* value) {
  return mxIsDouble(value) && !mxIsComplex(value) && mxGetNumberOfElements(value) == 1;
}

/// The text of the character row `value`, which `is_text` accepts. Throws
/// BadArgument "<name> holds a NUL character at position <k>" (counted from
/// 1, as the host indexes) for a NUL anywhere in it: the core takes text
/// as C++ strings, where the rest would be dropped unseen.
std::string text_of(const mxArray* value, std::string_view name);

/// The text of the file that the character row `path` names, read under the
/// file policy of `kind` (files::read_text_file): a regular file only, up to
/// the kind's cap, its line ends and byte-order mark decoded. Throws
/// BadArgument for a path that is no text or holds a NUL, files::FileError
/// naming the file when it cannot be read or is refused.
std::string text_file_of(const mxArray* path, files::FileKind kind, std::string_view name);

/// A failure whose error carries an identifier of its own (under tractus:).
class IdentifiedError final : public std::runtime_error {
 public:
  IdentifiedError(std::string identifier, const std::string& message)
      : std::runtime_error(message), identifier_(std::move(identifier)) {}
  [[nodiscard]] const std::string& identifier() const { return identifier_; }

 private:
  std::string identifier_;
};

/// The identifiers of the errors of a host function other than the two
/// whose errors are a contract (Zandrel, tollvex): a returned message, a
/// BadArgument and any std::invalid_argument of the core are bad
/// arguments; an interrupt is tractus:interrupted; anything else is
/// `failure`.
struct ErrorIdentifiers {
  const char* failure;
};
inline constexpr const char* interrupted_id = "tractus:interrupted";

/// Runs `call`, which returns the message to end the call with (empty for
/// success), so that nothing unwinds into the host: every exception becomes
/// an error message, with an identifier as `identifiers` says (none given:
/// only a BadArgument or IdentifiedError has one). The host's error raise
/// is itself an exception, so it happens here, outside the try block.
template <typename Call>
void run_host_call(Call&& call, const ErrorIdentifiers* identifiers = nullptr) {
  std::string error;
  const char* identifier = nullptr;
  std::string own_identifier;  // an IdentifiedError's, which outlives the error
  const auto with = [identifiers](const char* id) { return identifiers != nullptr ? id : nullptr; };
  try {
    error = call();
    identifier = with(bad_argument_id);
#if defined(octave_mex_h)
  } catch (const octave::exit_exception&) {
    throw;  // Octave is ending the session (a termination signal): let it.
#endif
  } catch (const IdentifiedError& failure) {
    error = failure.what();
    own_identifier = failure.identifier();
    identifier = own_identifier.c_str();
  } catch (const BadArgument& failure) {
    error = failure.what();
    identifier = bad_argument_id;
  } catch (const Interrupted& failure) {
    error = failure.what();
    identifier = with(interrupted_id);
  } catch (const std::invalid_argument& failure) {
    error = failure.what();
    identifier = with(bad_argument_id);
  } catch (const std::bad_alloc&) {
    error = "out of memory.";
    identifier = with(identifiers != nullptr ? identifiers->failure : nullptr);
  } catch (const std::exception& failure) {
    error = failure.what();
    identifier = with(identifiers != nullptr ? identifiers->failure : nullptr);
  } catch (...) {
    error = "unexpected failure.";
    identifier = with(identifiers != nullptr ? identifiers->failure : nullptr);
  }
  if (error.empty()) return;
  if (identifier != nullptr) {
    mexErrMsgIdAndTxt(identifier, "%s", error.c_str());
  } else {
    mexErrMsgTxt(error.c_str());
  }
}

}  // namespace tractus::mex
