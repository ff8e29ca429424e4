#include "core/report_output.h"

namespace {

// Without an installed output (a library used on its own) nothing is shown.
class NoReportOutput : public ReportOutput {
 public:
  void Write(std::string_view) override {}
};

NoReportOutput none;
ReportOutput* current = &none;

}  // namespace

ReportOutput& CurrentReportOutput() { return *current; }

void UseReportOutput(ReportOutput* output) { current = output ? output : &none; }
