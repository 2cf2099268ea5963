/* The window's skin: a Qt style sheet. The window and its plain controls take the
   button-face colour when this file is present; the rules below shape the rest. */
QPushButton {
  color: #1a1a1a;  /* dark on the light gradient, whatever the desktop's colours */
  border: 1px solid #7a8699;
  border-radius: 3px;
  padding: 2px 8px;
  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fdfdfe, stop: 1 #dfe5ee);
}
QPushButton:hover {
  border-color: #3c6fb4;
  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #cddcf1);
}
QPushButton:pressed {
  background: #bfd2ee;
}
QPushButton[modelDisabled="true"],  /* disabled itself, not merely inside a disabled frame */
QDialog QPushButton:disabled {       /* a dialog's buttons have no frames to sit in */
  color: #8a8f96;
  border-color: #b9bfc8;
}
QGroupBox {
  border: 1px solid #b4bcc8;
  border-radius: 4px;
  margin-top: 7px;
}
QGroupBox::title {
  subcontrol-origin: margin;
  left: 8px;
  padding: 0 3px;
}
QProgressBar {
  border: 1px solid #7a8699;
  border-radius: 3px;
  text-align: center;
}
QProgressBar::chunk {
  background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #8fc2f2, stop: 1 #4d8fd6);
}
