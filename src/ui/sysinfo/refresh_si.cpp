/*
 * Turns disk totals, one memory reading and the system's answers into the texts and bar positions
 * of the System Information window. The memory reading and the swap percentage worked out from it
 * feed both the second list and two of the bars, so rows and bars agree within one refresh. Row
 * numbers are fixed indexes and have to match the order in which the window adds its descriptions.
 */
#include "ui/sysinfo/refresh_si.h"

#include "drives/size_texts.h"
#include "ui/sysinfo/system_information_texts.h"
#include "ui/sysinfo/windows_naming.h"

namespace quarvelin {
namespace {

// Sub-item 0 is the value column beside the description. The text is read as UTF-8.
void SetValue(ReportList& list, int row, const std::string& text) {
  list.SetSubItem(row, 0, QString::fromStdString(text));
}

// Rows 2, 4 and 7 are skipped because they are the left list's separators.
void WriteSystemAndDisks(ReportList& list, const FixedTotals& totals, const std::string& windowsName,
                         const SystemInformationServices& services) {
  SetValue(list, 0, windowsName);
  SetValue(list, 1, WindowsVersionText(services.registry, services.version, services.system));
  SetValue(list, 3, ScreenSizeText(services.windows.ScreenWidth(), services.windows.ScreenHeight()));
  SetValue(list, 5, ComputerNameText(services.system));
  SetValue(list, 6, UserNameText(services.system));
  SetValue(list, 8, MbGbText(totals.totalKB));
  SetValue(list, 9, MbGbText(totals.usedKB));
  SetValue(list, 10, MbGbText(totals.freeKB));
  SetValue(list, 11, DiskPercentText(totals.utilizationPercent));
}

// Differences are unsigned, as the memory status's counts are.
void WriteMemory(ReportList& list, const MemoryStatus& memory, std::int64_t swapUse) {
  // Total and used go through RamMbText, which adds one, but the free row does not. With 512 MiB
  // in all and 200 MiB free the rows read 513, 313 and 200 MB, so used and free still add up to
  // the total.
  SetValue(list, 0, RamMbText(memory.totalPhys));
  SetValue(list, 1, RamMbText(memory.totalPhys - memory.availPhys));
  SetValue(list, 2, MemoryMbText(memory.availPhys));
  SetValue(list, 3, MemoryPercentText(memory.memoryLoad));
  SetValue(list, 5, MemoryMbText(memory.totalPageFile));
  SetValue(list, 6, MemoryMbText(memory.totalPageFile - memory.availPageFile));
  SetValue(list, 7, MemoryMbText(memory.availPageFile));
  SetValue(list, 8, MemoryPercentText(swapUse));
  SetValue(list, 10, MemoryMbText(memory.totalVirtual));
  SetValue(list, 11, MemoryMbText(memory.availVirtual));
}

// The system's name as it fits its label, shortened at its end; the whole name in the label's hint
// (where it is shortened) and for screen readers.
void ShowSystemName(Label& label, const QString& name) {
  // Compares with the accessible name because the label's own text may be the shortened form. An
  // unchanged name ends here on later refreshes.
  if (name == label.accessibleName() && !label.text().isEmpty()) return;
  label.setAccessibleName(name);
  // elidedText returns the name unchanged when it fits, so comparing the two below tells whether a
  // hint is needed.
  const QString fitted = label.fontMetrics().elidedText(name, Qt::ElideRight, label.width());
  label.SetText(fitted);
  label.setToolTip(fitted == name ? QString() : name);
}

}  // namespace

void RefreshSI(TForm3& form, const FixedTotals& totals, const std::string& windowsName,
               const SystemInformationServices& services) {
  const MemoryStatus memory = services.system.Memory();
  const std::int64_t swapUse = SwapUsePercent(memory.availPageFile, memory.totalPageFile);
  {
    // The braces end this batch before the second list's batch begins.
    ListUpdate batch(*form.ListView1);
    WriteSystemAndDisks(*form.ListView1, totals, windowsName, services);
  }
  {
    ListUpdate batch(*form.ListView2);
    WriteMemory(*form.ListView2, memory, swapUse);
  }
  form.Gauge1->SetValue(totals.utilizationPercent);
  form.Gauge2->SetValue(static_cast<int>(memory.memoryLoad));
  form.Gauge3->SetValue(static_cast<int>(swapUse));
  ShowSystemName(*form.Label6, QString::fromStdString(windowsName));
}

void RefreshSI(TForm3& form, const FixedTotals& totals, const std::string& windowsName, Machine& machine) {
  RefreshSI(form, totals, windowsName, {machine.registry, machine.version, machine.system, machine.windows});
}

}  // namespace quarvelin
