#include "checker/app/CRulebenchApp.h"

#include "checker/ResultList.h"
#include "checker/app/CRulebenchDlg.h"

bool CRulebenchApp::InitInstance() {
  CRulebenchDlg dlg;
  ResultList::SetMain(&dlg);
  dlg.exec();  // the modal result is not used
  ResultList::SetMain(nullptr);
  return false;
}
