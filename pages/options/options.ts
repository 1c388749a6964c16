// Settings window start block.
import './options.css';
import { appConfig } from '../common/config';

const root = document.querySelector<HTMLElement>('.app');
if (root) {
  const title = document.createElement('h1');
  title.textContent = `${appConfig().productName} Settings`;
  root.append(title);
}
