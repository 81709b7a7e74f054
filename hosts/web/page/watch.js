// "Watch a session...": a replay script (a session downloaded from the page,
// or one recorded by the desktop program) played on the canvas with its
// sound; the visitor's keys and pointer do not reach the program meanwhile.
'use strict';

(function () {
  const api = window.wallview;
  const input = document.getElementById('session-watch');
  // The longest script the replay reads.
  const MaxScriptBytes = 64 * 1024 * 1024;

  api.watch = (text, name) => api.start({ watch: text, watchName: name });

  input.addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    if (file.size > MaxScriptBytes) {
      api.showMessage(file.name + ' is larger than 64 MB, longer than any replay script: it cannot be watched.');
      return;
    }
    await api.watch(await file.text(), file.name);
  });
})();
