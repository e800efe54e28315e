#include "app/application.h"

#include <QApplication>

#include "ui/controls/application_title.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin {

Application::Application(Machine& machine) : machine_(machine) {}

Application::~Application() {
  form3_.reset();
  form2_.reset();
  form1_.reset();
}

void Application::Initialize() {
  QApplication::setQuitOnLastWindowClosed(false);
  SetApplicationTitle(QStringLiteral("Quarvelin"));
}

void Application::CreateForms() {
  form1_ = std::make_unique<TForm1>(machine_);
  form2_ = std::make_unique<TForm2>();
  form3_ = std::make_unique<TForm3>(SystemInformationHooks{
      [this] { form1_->RefreshSI(); },
      [this] { return form1_->RefreshSpeed(); },
  });
  form1_->AttachWindows(*form2_, *form3_);
  // The program ends when the main window closes, whichever way it is closed.
  QObject::connect(form1_.get(), &Form::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

int Application::Run() {
  form1_->show();
  return QApplication::exec();
}

}  // namespace quarvelin
