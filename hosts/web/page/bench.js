// The frame benchmark in the page: the same module as the program's page,
// its bench functions run on the default data files. The results are shown
// and left in window.benchResult for a driver to read.
'use strict';

(async function () {
  const Scenes = [['no walls', 0], ['12-wall room seen from inside', 12], ['maze of 250 walls', 250],
                  ['250 random walls', -250]];
  const Runs = 5;
  const RunMs = 333;
  const status = document.getElementById('status');
  const results = document.getElementById('results');
  const lines = [];
  const show = (line) => { lines.push(line); results.textContent = lines.join('\n'); };
  try {
    await new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'wallview.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load wallview.js'));
      document.head.appendChild(script);
    });
    const module = await window.createWallview({ print() {}, printErr() {} });
    module.FS.mkdir('/run');
    module.FS.chdir('/run');
    for (const name of ['paldosya', 'r1', 'r2', 'r3', 'r4', 'r5', 'r6']) {
      const response = await fetch('data/' + name);
      if (!response.ok) throw new Error('data/' + name + ': ' + response.status);
      module.FS.writeFile(name, new Uint8Array(await response.arrayBuffer()));
    }
    const pause = () => new Promise((resolve) => setTimeout(resolve, 0));
    const fastest = async (run) => {
      let best = Infinity;
      for (let i = 0; i < Runs; ++i) {
        best = Math.min(best, run());
        await pause();
      }
      return best;
    };
    const result = { userAgent: navigator.userAgent, target: module.UTF8ToString(module._wv_bench_target()),
                     baselineUs: 0, scenes: [] };
    show(`vector target: ${result.target}`);
    result.baselineUs = await fastest(() => module._wv_bench_baseline(RunMs));
    show(`baseline (write and copy 64000 bytes)   ${result.baselineUs.toFixed(2)} us`);
    for (const [name, scene] of Scenes) {
      const us = await fastest(() => module._wv_bench_frame(scene, RunMs));
      result.scenes.push({ name, scene, us, ratio: us / result.baselineUs });
      show(`${name.padEnd(40)}${us.toFixed(2).padStart(8)} us  ${(us / result.baselineUs).toFixed(2).padStart(7)} x baseline`);
    }
    status.textContent = 'Done.';
    window.benchResult = result;
  } catch (error) {
    status.textContent = 'The benchmark could not run: ' + error.message;
    window.benchResult = { error: error.message };
  }
})();
